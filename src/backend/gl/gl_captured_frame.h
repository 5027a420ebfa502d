#pragma once
#include "backend/gl/capture_format.h"
#include "platform/core/screen_capture.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <chrono>
#include <memory>

namespace vorla::gl {

// GL objects held by the captures of one GlScreenCapture, shared with its frames so the
// figures stay right whichever goes first.
struct CaptureCounts {
    int textures = 0;      // alive now
    int textures_made = 0; // ever
    int buffers = 0;       // pixel buffers alive now
};

// A frame copied on the GPU into a texture it owns. Its pixels come to the CPU through a
// pixel buffer: the read is queued behind the copy with a fence, and the buffer is mapped
// only once the fence has signalled, so nobody waits for the GPU unless they ask to.
// Main thread only, with the context that made it current.
class GlCapturedFrame final : public platform::CapturedFrame {
public:
    GlCapturedFrame(glm::ivec2 size, CaptureFormat format, std::shared_ptr<CaptureCounts> counts);
    ~GlCapturedFrame() override;
    GlCapturedFrame(const GlCapturedFrame&) = delete;
    GlCapturedFrame& operator=(const GlCapturedFrame&) = delete;

    int width() const override { return size_.x; }
    int height() const override { return size_.y; }
    // The texture, plus the pixel buffer once a read has been asked for.
    std::size_t bytes() const override;
    // RGBA, top row first, once the GPU has finished the read; empty before. When no read
    // is under way this one starts it, so the pixels come at a later call (a frame or so).
    std::vector<std::uint8_t> pixels() const override;
    // pixels(), but waiting up to `limit` for the GPU: for tests and screenshots, never
    // for the frame loop.
    std::vector<std::uint8_t> wait_pixels(std::chrono::milliseconds limit = std::chrono::seconds(2)) const;
    bool pixels_ready() const;

    // The frame as GL keeps it: row 0 is the bottom row.
    GLuint texture() const { return texture_; }
    glm::ivec2 size() const { return size_; }
    bool ok() const { return fbo_ != 0; }

    // For GlScreenCapture. The frame just drawn into `source`, of `source_size`, goes into
    // the texture, scaled to fit it when the sizes differ (the source must then be single
    // sampled); a read still under way from an earlier use is dropped.
    bool fits(glm::ivec2 size, const CaptureFormat& format, const std::shared_ptr<CaptureCounts>& counts) const;
    void copy_from(GLuint source, glm::ivec2 source_size);
    GLuint framebuffer() const { return fbo_; }
    // Queues the read into the pixel buffer and the fence after it. Leaves this frame's
    // framebuffer bound for reading.
    void start_readback() const;

private:
    enum class Read { None, Pending, Arrived };
    void allocate();
    bool wait_for_fence(GLuint64 nanoseconds) const;
    std::vector<std::uint8_t> map_rows() const;
    void drop_fence() const;

    glm::ivec2 size_;
    CaptureFormat format_;
    std::shared_ptr<CaptureCounts> counts_;
    GLuint texture_ = 0;
    GLuint fbo_ = 0;
    mutable GLuint buffer_ = 0;
    mutable GLsync fence_ = nullptr;
    mutable Read read_ = Read::None;
};

} // namespace vorla::gl
