#pragma once
#include "backend/gl/gl_screen_capture.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>

namespace vorla::gl {

// The frame the player sees, drawn into a framebuffer of our own (the window's colour format,
// with a depth buffer) and copied into the window once, just before the swap. Captures read
// from this buffer, never from the window: a software renderer (llvmpipe) makes a window's
// back buffer readable only at the cost of the whole buffer, every time it is read.
// Without `own` the frame goes straight into the window and nothing changes there.
// Main thread, with the context current; goes before the context does.
class ScreenBuffer {
public:
    explicit ScreenBuffer(bool own = true);
    ~ScreenBuffer();
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    // Binds what this frame is drawn into, `size` pixels, and remembers the framebuffer bound
    // now (the window's) as where present() copies it. When buffers of that size cannot be
    // made (out of memory) the frame goes straight to the window.
    void begin(glm::ivec2 size);
    // The frame into the window, which is left bound.
    void present();

    // Whether this frame is drawn into the buffer of our own.
    bool drawing_own() const { return active_; }
    // The frame between begin() and present(), for GlScreenCapture: the framebuffer stays the
    // same for this object's life (the window's without `own`); the size is that of the last
    // begin(), or 0 x 0 when that frame went to the window for want of memory.
    CaptureSource capture_source() const;

private:
    bool resize(glm::ivec2 size);
    void release_storage();

    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    GLenum format_ = 0;        // the window's colour format, looked up at the first begin()
    glm::ivec2 size_{0};       // of the buffers
    glm::ivec2 frame_size_{0}; // of the frame begun last
    GLint destination_ = 0;
    bool active_ = false;
};

} // namespace vorla::gl
