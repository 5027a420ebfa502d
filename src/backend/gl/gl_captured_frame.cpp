/*
 * Copies a framebuffer on the GPU into a texture the frame owns, then brings the pixels to the CPU
 * through a pixel buffer. copy_from fills the texture and sets read_ to None, start_readback
 * queues the read with a fence and sets Pending, and wait_for_fence sets Arrived once the GPU is
 * done. Only then may map_rows map the buffer. The const methods move this state along too, so
 * asking for pixels can itself start a read. counts_ is shared with the capture and must change
 * with each texture or buffer made or deleted.
 */
#include "backend/gl/gl_captured_frame.h"

#include <algorithm>
#include <cstring>

namespace vorla::gl {
namespace {

// Bytes per pixel as read back, whatever the texture's own format. With 4, each row is a multiple
// of 4 bytes, so at GL's default pack alignment the rows have no padding and map_rows can step by
// width * 4.
constexpr std::size_t rgba = 4;

// Keeps the caller's read framebuffer bound across a read started outside a capture.
class KeepReadFramebuffer {
public:
    KeepReadFramebuffer() { glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound_); }
    ~KeepReadFramebuffer() { glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound_)); }
    KeepReadFramebuffer(const KeepReadFramebuffer&) = delete;
    KeepReadFramebuffer& operator=(const KeepReadFramebuffer&) = delete;

private:
    GLint bound_ = 0;
};

} // namespace

// An empty or negative size makes no GL objects: ok() stays false and the copy and read methods
// return early.
GlCapturedFrame::GlCapturedFrame(glm::ivec2 size, CaptureFormat format, std::shared_ptr<CaptureCounts> counts)
    : size_(size), format_(format), counts_(std::move(counts)) {
    if (size_.x > 0 && size_.y > 0) allocate();
}

// Leaves the new framebuffer bound for drawing, and texture 0 bound on the active unit.
void GlCapturedFrame::allocate() {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format_.internal), size_.x, size_.y, 0, format_.format, format_.type, nullptr);
    // No mipmaps: without this the texture could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++counts_->textures;
    ++counts_->textures_made;

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    // On failure only the framebuffer goes, which makes ok() false. The texture stays, is still
    // counted, and is freed by the destructor.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo_);
        fbo_ = 0;
    }
}

GlCapturedFrame::~GlCapturedFrame() {
    drop_fence();
    if (buffer_) {
        glDeleteBuffers(1, &buffer_);
        --counts_->buffers;
    }
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) {
        glDeleteTextures(1, &texture_);
        --counts_->textures;
    }
}

// At 1920 x 1080 with a 4-byte format the texture is 8,294,400 bytes, and a pixel buffer doubles
// that. Negative sides count as 0 so the product cannot wrap to a huge size.
std::size_t GlCapturedFrame::bytes() const {
    const std::size_t pixels = std::size_t(std::max(size_.x, 0)) * std::size_t(std::max(size_.y, 0));
    return (texture_ ? pixels * format_.bytes_per_pixel : 0) + (buffer_ ? pixels * rgba : 0);
}

bool GlCapturedFrame::fits(glm::ivec2 size, const CaptureFormat& format,
                           const std::shared_ptr<CaptureCounts>& counts) const {
    // The counts are compared by pointer: a frame made with another capture's counts would lower
    // the wrong figures when it is destroyed.
    return ok() && size == size_ && format.internal == format_.internal && counts == counts_;
}

void GlCapturedFrame::copy_from(GLuint source, glm::ivec2 source_size) {
    if (!ok()) return;
    // The old read belongs to the previous picture. Resetting the state keeps pixels() from
    // handing it out as the new one; the buffer itself is kept for the next read.
    drop_fence();
    read_ = Read::None;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // Identical rectangles: from a multisampled framebuffer this is the resolve.
    const GLenum filter = source_size == size_ ? GL_NEAREST : GL_LINEAR;
    glBlitFramebuffer(0, 0, source_size.x, source_size.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, filter);
}

void GlCapturedFrame::start_readback() const {
    if (!ok()) return;
    // size_ never changes, so a buffer made once fits each later read of this frame.
    const auto length = GLsizeiptr(std::size_t(size_.x) * std::size_t(size_.y) * rgba);
    if (!buffer_) {
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
        glBufferData(GL_PIXEL_PACK_BUFFER, length, nullptr, GL_STREAM_READ);
        ++counts_->buffers;
    }
    // A restart while a read is pending replaces its fence, which would leak otherwise.
    drop_fence();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    // Into the buffer: this only queues the copy.
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // While a pack buffer is bound, glReadPixels takes its pointer as an offset into it, so
    // leaving this bound would misdirect reads elsewhere.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    read_ = Read::Pending;
}

// A zero timeout makes this a poll. Arrived has to be tested first, since the fence is gone by
// then.
bool GlCapturedFrame::pixels_ready() const {
    return read_ == Read::Arrived || (read_ == Read::Pending && wait_for_fence(0));
}

// The first call after a copy returns empty even if the GPU is quick, unless start_readback ran
// before. Once the read has arrived, each call maps the buffer again and returns a fresh copy.
std::vector<std::uint8_t> GlCapturedFrame::pixels() const {
    if (read_ == Read::None) {
        KeepReadFramebuffer keep;
        start_readback();
        return {};
    }
    return pixels_ready() ? map_rows() : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> GlCapturedFrame::wait_pixels(std::chrono::milliseconds limit) const {
    if (!ok()) return {};
    if (read_ == Read::None) {
        KeepReadFramebuffer keep;
        start_readback();
    }
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    // A negative limit becomes 0, as the cast to unsigned would turn it into an almost endless
    // wait. On a timeout the read stays pending, so a later call can still collect it.
    if (read_ == Read::Pending && !wait_for_fence(GLuint64(std::max<long long>(nanoseconds, 0)))) return {};
    return map_rows();
}

bool GlCapturedFrame::wait_for_fence(GLuint64 nanoseconds) const {
    // The flush makes sure the fence reaches the GPU, so polling alone finds it signalled.
    const GLenum result = glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, nanoseconds);
    // A timeout and a failed wait both end here, with the fence and the Pending state untouched.
    if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED) return false;
    drop_fence();
    read_ = Read::Arrived;
    return true;
}

// Needs a finished read: mapping earlier could stall until the GPU is done. With 3 rows, output
// row 0 comes from mapped row 2 and row 2 from row 0. A failed map gives an empty vector.
std::vector<std::uint8_t> GlCapturedFrame::map_rows() const {
    const std::size_t row = std::size_t(size_.x) * rgba;
    const std::size_t length = row * std::size_t(size_.y);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    const auto* mapped = static_cast<const std::uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(length), GL_MAP_READ_BIT));
    std::vector<std::uint8_t> out;
    if (mapped) {
        out.resize(length);
        // GL's rows start at the bottom.
        for (int y = 0; y < size_.y; ++y)
            std::memcpy(out.data() + std::size_t(y) * row, mapped + std::size_t(size_.y - 1 - y) * row, row);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return out;
}

void GlCapturedFrame::drop_fence() const {
    if (fence_) glDeleteSync(fence_);
    fence_ = nullptr;
}

} // namespace vorla::gl
