#pragma once
#include "backend/gl/antialiasing.h"
#include "backend/gl/frame_contents.h"
#include "backend/gl/render_style.h"

#include <glm/vec2.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::engine {
class Scene;
}
namespace vorla::platform {
class Log;
}

namespace vorla::gl {

class MeshPass;
class UiPass;
class EffectsPass;
class SpriteCache;
class TextCache;
class FrameTarget;
class ProgramCache;
class ScaledView;

// What the last frame drew and the GL state it changed on the way; tests check instancing
// and culling with it, the benches report it.
struct RenderStats {
    int mesh_draw_calls = 0;
    std::size_t mesh_instances = 0; // sent to the GPU
    std::size_t mesh_culled = 0;    // wholly outside the view, left out
    std::size_t mesh_fogged = 0;    // opaque, wholly past the fog's end over a plain backdrop, left out
    int widget_draw_calls = 0;      // quads drawn, counting a text line as one
    int widget_clears = 0;          // opaque plain rectangles drawn as scissored clears
    int widget_clears_skipped = 0;  // ... left out: the same colour on a just-cleared target
    int effect_draw_calls = 0;
    int program_changes = 0;
    int texture_binds = 0;
    bool drew_3d = false;
    glm::ivec2 view_size{0}; // pixels the 3D view and what lies under it were drawn at

    int draw_calls() const { return mesh_draw_calls + widget_draw_calls + effect_draw_calls; }
};

// Draws a scene into the current framebuffer, in this order:
//  1. clear to the first background image's colour (the style's clear colour without one);
//  2. screen widgets under the object named "backgrounds";
//  3. the 3D view of the first active Camera: meshes, world-space widgets, trails, bursts;
//  4. every other screen widget, in object creation order.
// Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context, and keeps it for its lifetime.
class Renderer {
public:
    // `assets`: the folder holding fonts/ and images/. Problems loading them go to `log`.
    // `antialiasing` Auto picks by the GL renderer (see antialiasing.h); None draws straight
    // into the framebuffer bound at draw(). `program_cache`: where linked shader programs
    // are kept between starts (see program_cache.h); none without it.
    explicit Renderer(const std::filesystem::path& assets, platform::Log* log = nullptr,
                      AntiAliasing antialiasing = AntiAliasing::None, const std::filesystem::path& program_cache = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the shaders did not build; error() says why. Missing fonts or sprites
    // leave it true: those parts are left out and the rest draws.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void draw(const engine::Scene& scene, glm::ivec2 drawable);

    // The share of the drawable's resolution (0.25 to 1) that the 3D view and the widgets
    // under it are drawn at; the widgets over it keep the full resolution. 1 unless set.
    void set_view_scale(double scale) { view_scale_ = scale; }
    double view_scale() const { return view_scale_; }

    RenderStyle& style() { return style_; }
    const RenderStats& stats() const { return stats_; }
    AntiAliasing antialiasing() const;
    std::size_t cached_texts() const;
    std::size_t remembered_trails() const;

private:
    engine::Color backdrop_color() const;
    void draw_3d(const engine::Scene& scene, glm::ivec2 drawable, glm::vec3 fog, bool plain_backdrop);

    RenderStyle style_;
    RenderStats stats_;
    std::string error_;
    FrameContents frame_;
    std::unique_ptr<ProgramCache> programs_;
    std::unique_ptr<SpriteCache> sprites_;
    std::unique_ptr<TextCache> texts_;
    std::unique_ptr<MeshPass> meshes_;
    std::unique_ptr<UiPass> widgets_;
    std::unique_ptr<EffectsPass> effects_;
    std::unique_ptr<FrameTarget> target_;
    std::unique_ptr<ScaledView> scaled_;
    double view_scale_ = 1;
};

} // namespace vorla::gl
