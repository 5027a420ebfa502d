#pragma once
// Drawing with the real renderer in tests: a window on SDL's offscreen driver, a real OpenGL
// context (Mesa llvmpipe) with no display, no vsync and no frame limiter. Frames drawn there
// are the same on every machine.
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/png_io.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "engine/scene.h"
#include "support/frame_pixels.h"
#include "support/recording_log.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorla::test {

// An offscreen window, multisampled like the game's unless `samples` says otherwise.
std::unique_ptr<sdl::Window> open_offscreen_window(glm::ivec2 size, std::string& error, bool gles = false,
                                                   int samples = 4);

// A framebuffer of any size, multisampled like the window, to draw frames of other sizes
// than the window's. Needs the context that made it.
class RenderTarget {
public:
    explicit RenderTarget(glm::ivec2 size, int samples = 4);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool ok() const { return ok_; }
    glm::ivec2 size() const { return size_; }
    void bind() const;
    // The frame drawn since bind(), resolved, top row first; binds the window's framebuffer again.
    gl::RgbaImage read() const;

private:
    glm::ivec2 size_;
    GLuint multisampled_ = 0, resolved_ = 0;
    GLuint colour_ = 0, depth_ = 0, resolved_colour_ = 0;
    bool ok_ = false;
};

// The window's frame just drawn, as an image (read directly: the driver's own resolve).
gl::RgbaImage read_window_frame(const sdl::Window& window);

// An offscreen window with the renderer over the test assets, and a standing scene of its
// own (the track, the ball and the HUD) for tests that need any frame with something in it.
class GlRig {
public:
    static std::unique_ptr<GlRig> open(glm::ivec2 size, std::string& error, bool gles = false, int samples = 4);

    // The game's fonts and a generated sprite "dot.png" (a soft white disc).
    static std::filesystem::path test_assets();

    glm::ivec2 size() const { return window->drawable_size(); }

    // Draws the standing scene into the window and leaves the frame there, unswapped, for
    // the test to capture or read.
    void draw() { renderer->draw(scene, size()); }
    // Draws `scene` into the window, reads the frame back and swaps.
    gl::RgbaImage draw(const engine::Scene& scene);
    // Draws `scene` into a framebuffer of another size and reads it back.
    gl::RgbaImage draw(const engine::Scene& scene, glm::ivec2 size);

    gl::CaptureSource window_source() const {
        return {0, [this] { return size(); }};
    }
    // The frame just drawn, top row first, read the plain way: straight from a window
    // without multisampling, else through a resolving blit of the test's own. (Read
    // directly, a multisampled window gives the driver's own resolve, whose anti-aliased
    // edges differ from a blit's on llvmpipe.)
    std::vector<std::uint8_t> reference_frame() const;

    std::unique_ptr<sdl::Window> window;
    RecordingLog log;
    std::unique_ptr<gl::Renderer> renderer;
    engine::Scene scene;
};

} // namespace vorla::test
