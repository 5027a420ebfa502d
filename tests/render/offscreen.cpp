/*
 * Gives tests a window without a display and a framebuffer of any size to draw into, and turns
 * what was drawn into images. RenderTarget draws into multisampled buffers, which cannot be read
 * directly, so read() first resolves them into a second, single-sampled framebuffer. Drawing goes
 * between bind() and read(), with the context current throughout.
 */
#include "offscreen.h"

#include "backend/gl/readback.h"

#include <cstdlib>

namespace vorla::testing {

std::unique_ptr<sdl::Window> open_offscreen_window(glm::ivec2 size, std::string& error, bool gles) {
    // SDL picks its video driver when video starts, so this has to be set before the window is
    // opened; it replaces any value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl::WindowOptions options;
    options.width = size.x;
    options.height = size.y;
    options.vsync = false;
    options.max_fps = 0;
    options.gles = gles;
    options.title = "Vorla test";
    return sdl::Window::open(options, error);
}

RenderTarget::RenderTarget(glm::ivec2 size, int samples) : size_(size) {
    glGenFramebuffers(1, &multisampled_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // The check looks at the framebuffer bound right now, so it has to run before the second one
    // is bound. Failure is only recorded: callers ask ok() before drawing.
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // Colour alone is enough here, as depth is not copied on reading.
    glGenFramebuffers(1, &resolved_);
    glGenRenderbuffers(1, &resolved_colour_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolved_colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved_colour_);
    ok_ = ok_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    // Deleting ignores names that are 0, but the context must still be current.
    const GLuint buffers[] = {colour_, depth_, resolved_colour_};
    glDeleteRenderbuffers(3, buffers);
    const GLuint framebuffers[] = {multisampled_, resolved_};
    glDeleteFramebuffers(2, framebuffers);
}

void RenderTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, multisampled_); }

gl::RgbaImage RenderTarget::read() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
    // Resolving samples needs source and target rectangles of equal size, hence the same corners
    // twice.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The pixels are read from the read framebuffer, which must now be the resolved one.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_);
    gl::RgbaImage image{size_, gl::read_pixels(size_)};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

gl::RgbaImage read_window_frame(const sdl::Window& window) {
    // Uses drawable pixels, which can outnumber window points. Nothing is bound here, so the
    // window's framebuffer must already be the current one.
    const glm::ivec2 size = window.drawable_size();
    return {size, gl::read_pixels(size)};
}

} // namespace vorla::testing
