#include "backend/gl/ui_pass.h"

#include "backend/gl/shader_sources.h"
#include "engine/game_object.h"
#include "engine/scene.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorla::gl {
namespace {

float text_width(const TextBlock::Line& line, float units_per_pixel) { return float(line.size.x) * units_per_pixel; }

// Centring 40 units in a rect from 10 to 110 starts at 10 + 60 / 2 = 40. A line wider than the
// rect makes the difference negative and hangs over both sides equally.
float aligned_x(engine::TextAlign align, const engine::Rect& rect, float width) {
    switch (align) {
    case engine::TextAlign::Left: return rect.min.x;
    case engine::TextAlign::Right: return rect.min.x + rect.size.x - width;
    case engine::TextAlign::Center: break;
    }
    return rect.min.x + (rect.size.x - width) / 2;
}

// The z is left alone, since rounding it would change the depth.
glm::vec3 snapped(glm::vec3 p) { return {std::round(p.x), std::round(p.y), p.z}; }

// The lines a text shows: all of them, or its page of them.
std::pair<std::size_t, std::size_t> shown_lines(const engine::Text& text, std::size_t count) {
    const std::size_t first = std::min(count, std::size_t(std::max(text.first_line, 0)));
    const std::size_t last = text.max_lines > 0 ? std::min(count, first + std::size_t(text.max_lines)) : count;
    return {first, last};
}

// World widgets are depth-tested as if this much nearer the camera, so a meter standing on
// its own tile is not cut by the tile's top while nearer objects still hide it.
constexpr float world_depth_pull = 1.0f;

// A fog distance no screen widget reaches.
constexpr float no_fog = 1e30f;

} // namespace

UiPass::UiPass(bool gles, SpriteCache& sprites, TextCache& texts, const ProgramCache* programs)
    : program_(gles, shaders::widget_vertex, shaders::widget_fragment, programs), sprites_(sprites), texts_(texts) {
    u_ = {program_.uniform("u_origin"),        program_.uniform("u_axis_x"),      program_.uniform("u_axis_y"),
          program_.uniform("u_color"),         program_.uniform("u_textured"),    program_.uniform("u_size"),
          program_.uniform("u_radius"),        program_.uniform("u_fill_method"), program_.uniform("u_fill"),
          program_.uniform("u_texture_width"), program_.uniform("u_uv_scale")};
    const std::uint8_t white[4] = {255, 255, 255, 255};
    blank_ = Texture(white, {1, 1});
}

UiPass::~UiPass() = default;

void UiPass::begin_frame(engine::Color cleared_to) {
    counts_ = {};
    untouched_ = glm::vec3(cleared_to.r, cleared_to.g, cleared_to.b);
}

void UiPass::begin(const glm::mat4& matrix, glm::vec3 eye, float depth_pull, glm::vec2 fog_range) {
    program_.use();
    ++counts_.program_changes;
    eye_ = eye;
    fog_range_ = {fog_range.x, std::max(fog_range.y, fog_range.x + 1e-3f)};
    glUniform2fv(program_.uniform("u_fog_range"), 1, glm::value_ptr(fog_range_));
    glUniformMatrix4fv(program_.uniform("u_matrix"), 1, GL_FALSE, glm::value_ptr(matrix));
    glUniform3fv(program_.uniform("u_eye"), 1, glm::value_ptr(eye));
    glUniform1f(program_.uniform("u_depth_pull"), depth_pull);
    glUniform1i(program_.uniform("u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    bound_texture_ = 0;
    bind_texture(blank_);
    quad_.bind();
    enable_alpha_blending();
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
}

void UiPass::draw_screen(const std::vector<const engine::Widget*>& widgets, glm::ivec2 drawable, float interpolation) {
    if (widgets.empty()) return;
    const WidgetFrame frame = screen_frame(drawable);
    begin(frame.matrix, glm::vec3(0), 0, glm::vec2(no_fog));
    glDisable(GL_DEPTH_TEST);
    for (const engine::Widget* widget : widgets) draw_widget(*widget, frame, interpolation);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void UiPass::draw_world(const std::vector<WorldWidget>& widgets, const CameraView& view, glm::vec2 fog_range) {
    untouched_.reset();
    if (widgets.empty()) return;
    sorted_ = widgets;
    auto distance = [&view](const WorldWidget& w) {
        return glm::length(drawn_position(w.root->object(), view.interpolation) - view.position);
    };
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [&](const WorldWidget& a, const WorldWidget& b) { return distance(a) > distance(b); });
    begin(view.view_projection, view.position, world_depth_pull, fog_range);
    glEnable(GL_DEPTH_TEST);
    for (const WorldWidget& w : sorted_)
        if (const auto frame = world_frame(*w.root, view)) draw_widget(*w.widget, *frame, view.interpolation);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void UiPass::draw_widget(const engine::Widget& widget, const WidgetFrame& frame, float interpolation) {
    const float alpha = engine::group_alpha(widget.object(), interpolation);
    if (alpha <= 0) return;
    const engine::Rect rect = engine::layout_rect(widget, interpolation);
    if (const auto* image = dynamic_cast<const engine::Image*>(&widget))
        draw_image(*image, rect, frame, alpha, interpolation);
    else if (const auto* text = dynamic_cast<const engine::Text*>(&widget))
        draw_text(*text, rect, frame, alpha, interpolation);
}

void UiPass::draw_image(const engine::Image& image, const engine::Rect& laid_out, const WidgetFrame& frame, float alpha,
                        float interpolation) {
    // Sprites keep their shape; plain rectangles at the canvas's edge reach the screen's.
    const bool plain = image.sprite.empty();
    const engine::Rect rect =
        plain && frame.visible ? bleed_to(laid_out, image.object().scene().screen().safe, *frame.visible) : laid_out;
    Quad quad;
    quad.color = image.color;
    quad.color.a = engine::drawn_channel(image, image.color.a, interpolation) * alpha;
    quad.fill_method = image.fill_method;
    quad.fill = std::clamp(image.fill_amount, 0.0f, 1.0f);
    if (quad.color.a <= 0 || (quad.fill_method != engine::FillMethod::None && quad.fill <= 0)) return;
    if (!image.sprite.empty()) quad.texture = sprites_.get(image.sprite);
    quad.size = glm::abs(rect.size);
    if (!quad.texture) quad.radius = std::clamp(image.corner_radius, 0.0f, std::min(quad.size.x, quad.size.y) / 2);
    quad.origin = frame.at(rect.min);
    if (frame.snap_to_pixels) quad.origin = snapped(quad.origin);
    quad.axis_x = frame.ex * rect.size.x;
    quad.axis_y = frame.ey * rect.size.y;
    if (!clear_rect(quad, frame)) draw_quad(quad);
}

// An opaque plain rectangle on the screen is a clear of its pixels: the same pixels (those
// whose centres the quad covers) without a fragment shader run over them, which is most of
// what full-screen backgrounds cost a software renderer.
bool UiPass::clear_rect(const Quad& quad, const WidgetFrame& frame) {
    if (frame.drawable.x <= 0 || quad.texture || quad.radius > 0 || quad.color.a < 1 ||
        quad.fill_method != engine::FillMethod::None || quad.axis_x.y != 0 || quad.axis_y.x != 0)
        return false;
    const glm::vec3 far = quad.origin + quad.axis_x + quad.axis_y;
    // Pixels whose centres lie inside, a centre on an edge counting in as the rasteriser
    // counts it (the edges come out of the projection a hair outwards).
    auto first = [](float edge) { return int(std::ceil(edge - 0.5f)); };
    auto end = [](float edge) { return int(std::floor(edge - 0.5f)) + 1; };
    const int x0 = first(std::min(quad.origin.x, far.x)), x1 = end(std::max(quad.origin.x, far.x));
    const int y0 = first(std::min(quad.origin.y, far.y)), y1 = end(std::max(quad.origin.y, far.y));
    const glm::vec3 colour(quad.color.r, quad.color.g, quad.color.b);
    if (untouched_ && *untouched_ == colour) {
        // The target holds this colour everywhere already: a software renderer would
        // still shade every pixel of the rectangle to clear it.
        ++counts_.clears_skipped;
        return true;
    }
    untouched_.reset();
    if (x1 > x0 && y1 > y0) {
        ++counts_.clears;
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, frame.drawable.y - y1, x1 - x0, y1 - y0);
        glClearColor(quad.color.r, quad.color.g, quad.color.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

// Lines are stacked from the top of the rect, or of a block centred in it, each aligned
// across it.
void UiPass::draw_text(const engine::Text& text, const engine::Rect& rect, const WidgetFrame& frame, float alpha,
                       float interpolation) {
    engine::Color color = text.color;
    color.a = engine::drawn_channel(text, text.color.a, interpolation);
    if (color.a * alpha <= 0 || text.font_size <= 0) return;
    const int pixel_size = int(std::lround(text.font_size * frame.pixels_per_unit));
    const TextBlock* block = texts_.get(text.text, pixel_size, text.bold);
    if (!block) return;
    const engine::Vec2 scale = engine::layout_scale(text, interpolation);
    if (scale.x * scale.y == 0) return;
    // One texel per target pixel keeps screen text crisp.
    const float units_per_pixel = 1 / frame.pixels_per_unit;
    const float line_height = float(block->line_skip) * units_per_pixel * scale.y;
    // Named, not a structured binding: the web build's clang 14 cannot capture those in a lambda.
    const auto shown = shown_lines(text, block->lines.size());
    const std::size_t first = shown.first, last = shown.second;
    float top = rect.min.y;
    if (!text.align_top) top += (rect.size.y - line_height * float(last - first)) / 2;
    auto draw_lines = [&](engine::Color color, engine::Vec2 shift) {
        float y = top + shift.y;
        for (std::size_t i = first; i < last; ++i) {
            const TextBlock::Line& line = block->lines[i];
            if (line.texture) {
                float width = text_width(line, units_per_pixel) * scale.x;
                Quad quad;
                float x = aligned_x(text.align, rect, width);
                if (text.clip && width > rect.size.x && width > 0) {
                    quad.texture_width = rect.size.x / width;
                    width = rect.size.x;
                    x = rect.min.x;
                }
                quad.color = color;
                quad.color.a *= alpha;
                quad.texture = line.texture.get();
                quad.origin = frame.at({x + shift.x, y});
                if (frame.snap_to_pixels) quad.origin = snapped(quad.origin);
                quad.axis_x = frame.ex * width;
                quad.axis_y = frame.ey * (float(line.size.y) * units_per_pixel * scale.y);
                draw_quad(quad);
            }
            y += line_height;
        }
    };
    if (text.shadow.a > 0) draw_lines(text.shadow, text.shadow_offset * scale);
    draw_lines(color, engine::Vec2(0));
}

// Every corner past the end of the fog (by a margin for the shader's rounding): the shader
// fades the whole quad out.
bool UiPass::beyond_fog(const Quad& quad) const {
    constexpr float margin = 0.01f;
    const glm::vec3 corners[4] = {quad.origin, quad.origin + quad.axis_x, quad.origin + quad.axis_y,
                                  quad.origin + quad.axis_x + quad.axis_y};
    for (const glm::vec3& corner : corners)
        if (glm::length(eye_ - corner) < fog_range_.y + margin) return false;
    return true;
}

void UiPass::bind_texture(const Texture& texture) {
    if (texture.id() == bound_texture_) return;
    glBindTexture(GL_TEXTURE_2D, texture.id());
    bound_texture_ = texture.id();
    ++counts_.texture_binds;
}

void UiPass::draw_quad(const Quad& quad) {
    if (beyond_fog(quad)) return;
    untouched_.reset();
    ++counts_.draw_calls;
    glUniform3fv(u_.origin, 1, glm::value_ptr(quad.origin));
    glUniform3fv(u_.axis_x, 1, glm::value_ptr(quad.axis_x));
    glUniform3fv(u_.axis_y, 1, glm::value_ptr(quad.axis_y));
    glUniform4f(u_.color, quad.color.r, quad.color.g, quad.color.b, quad.color.a);
    glUniform1i(u_.textured, quad.texture ? 1 : 0);
    if (quad.texture) {
        bind_texture(*quad.texture);
        glUniform2f(u_.uv_scale, quad.texture->uv_scale().x, quad.texture->uv_scale().y);
    }
    glUniform2f(u_.size, quad.size.x, quad.size.y);
    glUniform1f(u_.radius, quad.radius);
    glUniform1i(u_.fill_method, int(quad.fill_method));
    glUniform1f(u_.fill, quad.fill);
    glUniform1f(u_.texture_width, quad.texture_width);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace vorla::gl
