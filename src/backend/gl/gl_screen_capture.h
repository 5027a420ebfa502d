#pragma once
#include "backend/gl/capture_format.h"
#include "backend/gl/gl_captured_frame.h"
#include "platform/core/screen_capture.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vorla::gl {

// What is captured: a framebuffer (0: the window's) and its size in pixels, asked at every
// capture so a resized window is captured at its new size.
struct CaptureSource {
    GLuint framebuffer = 0;
    std::function<glm::ivec2()> size;
};

// The size of a capture of a `screen` with at most `max_height` rows (0: no limit).
glm::ivec2 capture_size(glm::ivec2 screen, int max_height);

// When the pixels of a capture set off for the CPU.
enum class Readback {
    OnRequest,  // at the first pixels() call; nothing is read while nobody asks
    EveryFrame, // queued right behind each copy, ready a frame or two later
};

// Captures the frame just drawn (before the swap) on the GPU: a framebuffer blit, which
// also resolves a multisampled window, into a texture the capture owns. With a height
// limit the capture is scaled down to it (aspect kept): a blit with filtering, after a
// resolve at full size when the source is multisampled. Nothing here waits
// for the GPU; see GlCapturedFrame for how the pixels reach the CPU. A capture handed back
// for reuse gives its texture and pixel buffer to the next one when the size still fits,
// so memory stays flat. Leaves the source framebuffer bound. Main thread, with the context
// current; captures must go before the context does.
class GlScreenCapture final : public platform::ScreenCapture {
public:
    // `max_height` 0: captures at the screen's size.
    explicit GlScreenCapture(CaptureSource source, Readback readback = Readback::OnRequest, int max_height = 0);
    ~GlScreenCapture() override;

    int screen_width() const override { return screen_size().x; }
    int screen_height() const override { return screen_size().y; }
    int capture_width() const override { return capture_size(screen_size(), max_height_).x; }
    int capture_height() const override { return capture_size(screen_size(), max_height_).y; }
    std::shared_ptr<platform::CapturedFrame> capture(std::shared_ptr<platform::CapturedFrame> reuse) override;

    void set_source(CaptureSource source);
    const CaptureCounts& counts() const { return *counts_; }

private:
    glm::ivec2 screen_size() const;
    // The framebuffer to scale from: the source itself, or its resolve when multisampled.
    GLuint single_sampled(glm::ivec2 size);
    std::shared_ptr<GlCapturedFrame> frame_for(glm::ivec2 size, std::shared_ptr<platform::CapturedFrame> reuse);

    CaptureSource source_;
    Readback readback_;
    int max_height_;
    std::optional<CaptureFormat> format_; // looked up at the first capture from a source
    bool multisampled_ = false;           // the source, looked up with the format
    std::unique_ptr<GlCapturedFrame> resolve_;
    std::shared_ptr<CaptureCounts> counts_ = std::make_shared<CaptureCounts>();
};

} // namespace vorla::gl
