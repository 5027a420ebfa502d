#include "backend/gl/gl_screen_capture.h"

#include <algorithm>
#include <cmath>

namespace vorla::gl {

glm::ivec2 capture_size(glm::ivec2 screen, int max_height) {
    if (max_height <= 0 || screen.y <= max_height) return screen;
    const int width = int(std::lround(double(screen.x) * max_height / screen.y));
    return {std::max(width, 1), max_height};
}

GlScreenCapture::GlScreenCapture(CaptureSource source, Readback readback, int max_height)
    : source_(std::move(source)), readback_(readback), max_height_(max_height) {}

GlScreenCapture::~GlScreenCapture() = default;

void GlScreenCapture::set_source(CaptureSource source) {
    source_ = std::move(source);
    format_.reset();
    resolve_.reset();
}

glm::ivec2 GlScreenCapture::screen_size() const { return source_.size ? source_.size() : glm::ivec2(0); }

std::shared_ptr<platform::CapturedFrame> GlScreenCapture::capture(std::shared_ptr<platform::CapturedFrame> reuse) {
    const glm::ivec2 screen = screen_size();
    if (!format_) {
        format_ = capture_format_of(source_.framebuffer);
        GLint buffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        multisampled_ = buffers > 0;
    }
    const glm::ivec2 size = capture_size(screen, max_height_);
    auto frame = frame_for(size, std::move(reuse));
    // A blit is clipped by the scissor box; the renderer draws without one.
    glDisable(GL_SCISSOR_TEST);
    frame->copy_from(size == screen ? source_.framebuffer : single_sampled(screen), screen);
    if (readback_ == Readback::EveryFrame) frame->start_readback();
    glBindFramebuffer(GL_FRAMEBUFFER, source_.framebuffer);
    return frame;
}

GLuint GlScreenCapture::single_sampled(glm::ivec2 size) {
    if (!multisampled_) return source_.framebuffer;
    // A multisampled buffer blits only to the same size: resolve it first, then scale.
    if (!resolve_ || resolve_->size() != size)
        resolve_ = std::make_unique<GlCapturedFrame>(size, *format_, std::make_shared<CaptureCounts>());
    resolve_->copy_from(source_.framebuffer, size);
    return resolve_->framebuffer();
}

std::shared_ptr<GlCapturedFrame> GlScreenCapture::frame_for(glm::ivec2 size,
                                                            std::shared_ptr<platform::CapturedFrame> reuse) {
    auto frame = std::dynamic_pointer_cast<GlCapturedFrame>(std::move(reuse));
    // Taken over only when nobody else still holds it: its pixels are about to change.
    if (frame && frame.use_count() == 1 && frame->fits(size, *format_, counts_)) return frame;
    // A frame of the old size goes before the new one is made.
    frame.reset();
    return std::make_shared<GlCapturedFrame>(size, *format_, counts_);
}

} // namespace vorla::gl
