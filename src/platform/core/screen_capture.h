#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace vorla::platform {

// One captured frame. On a GPU it lives in a texture; its pixels reach the CPU only when
// asked, a frame or two later, without stalling the frame.
class CapturedFrame {
public:
    virtual ~CapturedFrame() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Bytes held for this capture.
    virtual std::size_t bytes() const = 0;
    // RGBA, top row first; empty until the pixels have arrived.
    virtual std::vector<std::uint8_t> pixels() const = 0;
};

// Copies the rendered screen into a capture: one pixel per screen pixel, or scaled down
// where the platform says so (capture_width/height).
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
    // The size of the next capture: the screen's, or less where captures are scaled down.
    virtual int capture_width() const { return screen_width(); }
    virtual int capture_height() const { return screen_height(); }
    // A fresh capture of the frame just rendered. `reuse` is a capture the caller no longer
    // keeps; its memory may be taken over (it is then invalid).
    virtual std::shared_ptr<CapturedFrame> capture(std::shared_ptr<CapturedFrame> reuse) = 0;
};

} // namespace vorla::platform
