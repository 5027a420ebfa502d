#pragma once
#include "backend/gl/png_io.h"
#include "backend/sdl/window.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>

namespace vorla::testing {

// A window on SDL's offscreen driver: a real OpenGL context (Mesa llvmpipe) with no display,
// no vsync and no frame limiter. Frames drawn there are the same on every machine.
std::unique_ptr<sdl::Window> open_offscreen_window(glm::ivec2 size, std::string& error, bool gles = false);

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

// The window's frame just drawn, as an image.
gl::RgbaImage read_window_frame(const sdl::Window& window);

} // namespace vorla::testing
