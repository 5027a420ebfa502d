/*
 * Draws a full-screen advert with one shader program and one quad: a black background, the
 * creative fitted to the screen, then the close control if asked for. The creative's texture is
 * kept between draws and replaced when draw is given a different creative.
 */
#include "backend/gl/advert_painter.h"

#include <string_view>

namespace vorla::gl {
namespace {

// Places the quad by its pixel rectangle. Pixels count down from the top while clip space counts
// up, hence the flipped y: pixel row 0 becomes 1.0 and the bottom edge -1.0.
const std::string_view vertex = R"(
layout(location = 0) in vec2 a_corner;

uniform vec4 u_rect; // left, top, width, height in drawable pixels
uniform vec2 u_drawable;

out vec2 v_uv;

void main() {
    v_uv = a_corner;
    vec2 p = u_rect.xy + a_corner * u_rect.zw;
    gl_Position = vec4(p.x / u_drawable.x * 2.0 - 1.0, 1.0 - p.y / u_drawable.y * 2.0, 0.0, 1.0);
}
)";

// Mode 0: the creative (v = 0 is its top row). Mode 1: the close control, a dark disc with
// a white ring and a white cross, anti-aliased at any size.
const std::string_view fragment = R"(
in vec2 v_uv;

uniform int u_mode;
uniform sampler2D u_texture;
uniform vec2 u_uv_scale; // the creative's share of its texture's storage

out vec4 frag_color;

float inside(float distance) {
    float edge = max(fwidth(distance), 1e-4);
    return 1.0 - smoothstep(-edge * 0.5, edge * 0.5, distance);
}

void main() {
    if (u_mode == 0) {
        frag_color = texture(u_texture, v_uv * u_uv_scale);
        return;
    }
    vec2 p = (v_uv - 0.5) * 2.0;
    float r = length(p);
    vec2 d = abs(vec2(p.x + p.y, p.x - p.y)) * 0.70710678;
    float cross = min(max(d.y - 0.08, d.x - 0.42), max(d.x - 0.08, d.y - 0.42));
    float disc = inside(r - 1.0);
    float white = max(inside(abs(r - 0.88) - 0.05), inside(cross)) * disc;
    float alpha = white + 0.6 * disc * (1.0 - white);
    if (alpha <= 0.0) discard;
    frag_color = vec4(vec3(white / alpha), alpha);
}
)";

// Four bytes per pixel. The sizes are widened before multiplying, so that a large creative cannot
// overflow int and pass with too short a buffer.
bool usable(const platform::AdvertCreative& c) {
    return c.width > 0 && c.height > 0 && c.rgba.size() >= std::size_t(c.width) * std::size_t(c.height) * 4;
}

} // namespace

AdvertPainter::AdvertPainter(bool gles) : program_(gles, vertex, fragment) {
    u_rect_ = program_.uniform("u_rect");
    u_drawable_ = program_.uniform("u_drawable");
    u_mode_ = program_.uniform("u_mode");
    u_texture_ = program_.uniform("u_texture");
    u_uv_scale_ = program_.uniform("u_uv_scale");
}

AdvertPainter::~AdvertPainter() = default;

// Drops the texture and the memory of what was uploaded together; keeping the latter would make
// upload skip the same creative next time.
void AdvertPainter::forget() {
    texture_ = Texture();
    uploaded_.reset();
}

// Compares pointers, not pixels, so a creative altered in place is not uploaded again.
void AdvertPainter::upload(const std::shared_ptr<const platform::AdvertCreative>& creative) {
    if (creative == uploaded_) return;
    forget();
    // Remembered even if it proves unusable, so the check is not repeated on every draw; the
    // texture then stays empty.
    uploaded_ = creative;
    if (creative && usable(*creative)) texture_ = Texture(creative->rgba.data(), {creative->width, creative->height});
}

void AdvertPainter::draw(glm::ivec2 drawable, const std::shared_ptr<const platform::AdvertCreative>& creative,
                         bool close_control) {
    if (!ok() || drawable.x <= 0 || drawable.y <= 0) return;
    upload(creative);
    glViewport(0, 0, drawable.x, drawable.y);
    // Clearing obeys the scissor box, so a leftover one would leave part of the screen uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    enable_alpha_blending();
    // Must come before the uniforms, which are set on the program in use.
    program_.use();
    glUniform2f(u_drawable_, float(drawable.x), float(drawable.y));
    glUniform1i(u_texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    quad_.bind();
    // Needs the upload above, since it takes the texture's size. The close control's place depends
    // on the screen alone, so it can be drawn without a creative.
    const AdvertLayout layout = AdvertLayout::of(drawable, texture_.size());
    if (texture_.ok()) {
        glBindTexture(GL_TEXTURE_2D, texture_.id());
        glUniform2f(u_uv_scale_, texture_.uv_scale().x, texture_.uv_scale().y);
        quad(layout.creative, 0);
    }
    if (close_control) {
        // The square's side is twice the radius, so the shader's disc just touches its edges. It
        // is drawn last to blend over the creative.
        const engine::Vec2 half(layout.close_radius);
        quad({layout.close_centre - half, half * 2.0f}, 1);
    }
    glBindVertexArray(0);
}

// Relies on draw having the program in use and the quad bound.
void AdvertPainter::quad(const engine::Rect& rect, int mode) {
    glUniform4f(u_rect_, rect.min.x, rect.min.y, rect.size.x, rect.size.y);
    glUniform1i(u_mode_, mode);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace vorla::gl
