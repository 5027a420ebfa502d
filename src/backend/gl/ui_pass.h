#pragma once
#include "backend/gl/camera_view.h"
#include "backend/gl/frame_contents.h"
#include "backend/gl/gl_program.h"
#include "backend/gl/sprite_cache.h"
#include "backend/gl/text_cache.h"
#include "backend/gl/unit_quad.h"
#include "backend/gl/widget_frame.h"

#include <optional>
#include <string>
#include <vector>

namespace vorla::gl {

// Draws Image and Text widgets: plain (rounded) rectangles or sprites tinted by their
// colour, fill amounts, and text; each widget's alpha is its colour's times its opacity
// groups'. Screen widgets are laid out on the fitted canvas, world widgets on camera-facing
// quads. What is fully faded (in the fog, or a clear to the colour the target already
// holds) is left out.
class UiPass {
public:
    UiPass(bool gles, SpriteCache& sprites, TextCache& texts, const ProgramCache* programs = nullptr);
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    bool ok() const { return program_.ok(); }
    const std::string& error() const { return program_.error(); }

    struct Counts {
        int draw_calls = 0;
        int clears = 0;
        int clears_skipped = 0;
        int texture_binds = 0;
        int program_changes = 0;
    };
    // A new frame: the counts start again, and the target is all `cleared_to` until the
    // first thing drawn on it.
    void begin_frame(engine::Color cleared_to);
    const Counts& counts() const { return counts_; }
    // True while the target is still all the colour it was cleared to; drawing anything on
    // it (or forget_clear()) ends that.
    bool target_untouched() const { return untouched_.has_value(); }
    void forget_clear() { untouched_.reset(); }

    // Widgets are drawn `interpolation` of the way between the last two fixed steps.
    void draw_screen(const std::vector<const engine::Widget*>& widgets, glm::ivec2 drawable, float interpolation);
    // World widgets far to near by their tree's position; within a tree, in creation order.
    // They fade out over `fog_range` (distances from the eye) as the meshes do.
    void draw_world(const std::vector<WorldWidget>& widgets, const CameraView& view, glm::vec2 fog_range);

private:
    struct Quad {
        glm::vec3 origin{0}, axis_x{1, 0, 0}, axis_y{0, 1, 0};
        engine::Color color;
        const Texture* texture = nullptr;
        engine::Vec2 size{1}; // in the units of radius, for the rounded corners
        float radius = 0;
        engine::FillMethod fill_method = engine::FillMethod::None;
        float fill = 1;
        float texture_width = 1;
    };
    void begin(const glm::mat4& matrix, glm::vec3 eye, float depth_pull, glm::vec2 fog_range);
    void draw_widget(const engine::Widget& widget, const WidgetFrame& frame, float interpolation);
    void draw_image(const engine::Image& image, const engine::Rect& rect, const WidgetFrame& frame, float alpha,
                    float interpolation);
    void draw_text(const engine::Text& text, const engine::Rect& rect, const WidgetFrame& frame, float alpha,
                   float interpolation);
    void draw_quad(const Quad& quad);
    bool clear_rect(const Quad& quad, const WidgetFrame& frame);
    bool beyond_fog(const Quad& quad) const;
    void bind_texture(const Texture& texture);

    struct Uniforms {
        GLint origin = -1, axis_x = -1, axis_y = -1, color = -1, textured = -1, size = -1, radius = -1,
              fill_method = -1, fill = -1, texture_width = -1, uv_scale = -1;
    };

    GlProgram program_;
    Uniforms u_;
    SpriteCache& sprites_;
    TextCache& texts_;
    UnitQuad quad_;
    // Bound for plain quads, so they sample a texture of the same kind as the rest and a
    // software renderer needs no shader of their own.
    Texture blank_;
    std::vector<WorldWidget> sorted_;
    Counts counts_;
    // The colour the whole target holds while nothing has been drawn on it since its clear.
    std::optional<glm::vec3> untouched_;
    GLuint bound_texture_ = 0;
    glm::vec3 eye_{0};
    glm::vec2 fog_range_{0};
};

} // namespace vorla::gl
