#include "backend/gl/gl_screen_capture.h"

namespace vorla::gl {

GlScreenCapture::GlScreenCapture(CaptureSource source, Readback readback)
    : source_(std::move(source)), readback_(readback) {}

void GlScreenCapture::set_source(CaptureSource source) {
    source_ = std::move(source);
    format_.reset();
}

glm::ivec2 GlScreenCapture::screen_size() const { return source_.size ? source_.size() : glm::ivec2(0); }

std::shared_ptr<platform::CapturedFrame> GlScreenCapture::capture(std::shared_ptr<platform::CapturedFrame> reuse) {
    const glm::ivec2 size = screen_size();
    if (!format_) format_ = capture_format_of(source_.framebuffer);
    auto frame = frame_for(size, std::move(reuse));
    // A blit is clipped by the scissor box; the renderer draws without one.
    glDisable(GL_SCISSOR_TEST);
    frame->copy_from(source_.framebuffer);
    if (readback_ == Readback::EveryFrame) frame->start_readback();
    glBindFramebuffer(GL_FRAMEBUFFER, source_.framebuffer);
    return frame;
}

std::shared_ptr<GlCapturedFrame> GlScreenCapture::frame_for(glm::ivec2 size, std::shared_ptr<platform::CapturedFrame> reuse) {
    auto frame = std::dynamic_pointer_cast<GlCapturedFrame>(std::move(reuse));
    // Taken over only when nobody else still holds it: its pixels are about to change.
    if (frame && frame.use_count() == 1 && frame->fits(size, *format_, counts_)) return frame;
    // A frame of the old size goes before the new one is made.
    frame.reset();
    return std::make_shared<GlCapturedFrame>(size, *format_, counts_);
}

} // namespace vorla::gl
