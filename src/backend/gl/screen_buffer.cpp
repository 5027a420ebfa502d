/*
 * Redirects a frame into renderbuffers on one framebuffer object, then blits the colour to the
 * framebuffer that was bound beforehand. begin() records that target and has resize() remake the
 * storage when the size changes; present() copies and ends the frame. Both go by active_, so when
 * the storage fails the frame lands straight in the target and present() has nothing to do.
 */
#include "backend/gl/screen_buffer.h"

#include "backend/gl/capture_format.h"
#include "backend/gl/render_targets.h"

namespace vorla::gl {

ScreenBuffer::ScreenBuffer(bool own) {
    if (own) glGenFramebuffers(1, &fbo_);
}

ScreenBuffer::~ScreenBuffer() {
    release_storage();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
}

CaptureSource ScreenBuffer::capture_source() const {
    // The size is worked out when the callback runs, not here, and the callback holds this, so it
    // must not outlive the object.
    return {fbo_, [this] { return !fbo_ || active_ ? frame_size_ : glm::ivec2(0); }};
}

void ScreenBuffer::release_storage() {
    const GLuint buffers[] = {color_, depth_};
    glDeleteRenderbuffers(2, buffers);
    color_ = depth_ = 0;
    size_ = {0, 0};
}

bool ScreenBuffer::resize(glm::ivec2 size) {
    if (size == size_ && color_) return true;
    release_storage();
    if (size.x <= 0 || size.y <= 0) return false;
    // The window's own format, so the copy into it converts nothing and a capture keeps the
    // format it would have had from the window (GL ES resolves only into the same format).
    if (!format_) {
        format_ = capture_format_of(GLuint(destination_)).internal;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(destination_));
    }
    color_ = renderbuffer(format_, size);
    depth_ = renderbuffer(GL_DEPTH_COMPONENT24, size);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(destination_));
    // After a failure size_ stays 0 x 0, so the next begin() tries the allocation again.
    if (!complete) release_storage();
    else size_ = size;
    return complete;
}

void ScreenBuffer::begin(glm::ivec2 size) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &destination_);
    frame_size_ = size;
    active_ = fbo_ && resize(size);
    glBindFramebuffer(GL_FRAMEBUFFER, active_ ? fbo_ : GLuint(destination_));
}

void ScreenBuffer::present() {
    if (!active_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(destination_));
    // A blit is clipped by the scissor box.
    glDisable(GL_SCISSOR_TEST);
    // Both rectangles are the same, so pixels are copied unscaled; depth stays behind.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(destination_));
    active_ = false;
}

} // namespace vorla::gl
