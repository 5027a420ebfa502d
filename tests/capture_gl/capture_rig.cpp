/*
 * Sets up a window, a renderer and a small scene for the capture tests, and supplies the
 * independent reading of a frame that captures are checked against. Opening goes in a fixed order,
 * as the renderer needs the GL context that comes with the window; a failure at either step
 * returns null with the reason in error. A frame read back as bytes then goes to the comparison,
 * which names the first differing pixel.
 */
#include "capture_rig.h"

#include "backend/gl/readback.h"
#include "sample_scenes.h"

#include <algorithm>
#include <cstdlib>

namespace vorla::testing {

std::unique_ptr<CaptureRig> CaptureRig::open(glm::ivec2 size, std::string& error, bool gles, int samples) {
    // SDL reads this variable when its video part starts, so it must be set before the window
    // opens; the 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl::WindowOptions options;
    options.width = size.x;
    options.height = size.y;
    options.vsync = false;
    options.max_fps = 0;
    options.gles = gles;
    options.samples = samples;
    auto rig = std::make_unique<CaptureRig>();
    rig->window = sdl::Window::open(options, error);
    if (!rig->window) return nullptr;
    rig->renderer = std::make_unique<gl::Renderer>(VORLA_ASSETS_DIR);
    if (!rig->renderer->ok()) {
        error = rig->renderer->error();
        return nullptr;
    }
    add_hud(rig->scene);
    add_track_camera(rig->scene);
    add_track(rig->scene, 6);
    add_ball(rig->scene, {0, 1.2f, 4});
    return rig;
}

std::vector<std::uint8_t> CaptureRig::reference_frame() const {
    const glm::ivec2 size = this->size();
    if (window->samples() == 0) return gl::read_pixels(size);
    GLuint colour = 0, framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // The window's own format: OpenGL ES resolves into nothing else.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, size.x, size.y);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // A multisampled source can only be resolved between rectangles of the same size, so nothing
    // is scaled here.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The read has to move from the window to the resolved copy, or the blit would go unused.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    auto pixels = gl::read_pixels(size);
    // Leaves both the read and the draw binding on the window, so the next draw lands there.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    return pixels;
}

std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin());
    if (ia == a.end()) return "";
    // Four bytes make a pixel: at width 108, byte 885 is pixel 221, channel 1, reported as (5, 2).
    const auto pixel = std::size_t(ia - a.begin()) / 4;
    return "pixel (" + std::to_string(pixel % std::size_t(width)) + ", " + std::to_string(pixel / std::size_t(width)) +
           ") channel " + std::to_string((ia - a.begin()) % 4) + ": " + std::to_string(*ia) + " against " +
           std::to_string(*ib);
}

} // namespace vorla::testing
