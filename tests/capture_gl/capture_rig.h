#pragma once
// An offscreen window (4x multisampled by default, like the game's) with the real renderer
// and a small scene of the track, the ball and the HUD.
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "engine/scene.h"

#include <memory>
#include <string>

namespace vorla::testing {

struct CaptureRig {
    static std::unique_ptr<CaptureRig> open(glm::ivec2 size, std::string& error, bool gles = false, int samples = 4);

    glm::ivec2 size() const { return window->drawable_size(); }
    void draw() { renderer->draw(scene, size()); }
    gl::CaptureSource window_source() const {
        return {0, [this] { return size(); }};
    }
    // The frame just drawn, top row first, read the plain way: straight from a window
    // without multisampling, else through a resolving blit of the test's own. (Read
    // directly, a multisampled window gives the driver's own resolve, whose anti-aliased
    // edges differ from a blit's on llvmpipe.)
    std::vector<std::uint8_t> reference_frame() const;

    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<gl::Renderer> renderer;
    engine::Scene scene;
};

// The first pixel where two frames differ, as text ("" when they are the same).
std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width);

} // namespace vorla::testing
