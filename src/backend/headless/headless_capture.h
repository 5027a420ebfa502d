#pragma once
#include "platform/core/screen_capture.h"

namespace vorla::headless {

// The headless screen: nothing is drawn, so a capture holds a screen-sized buffer of
// blank pixels. It keeps the capture bookkeeping (sizes, memory, reuse) testable anywhere.
class HeadlessCapture final : public platform::ScreenCapture {
public:
    HeadlessCapture(int width = 540, int height = 960) : width_(width), height_(height) {}
    int screen_width() const override { return width_; }
    int screen_height() const override { return height_; }
    std::shared_ptr<platform::CapturedFrame> capture(std::shared_ptr<platform::CapturedFrame> reuse) override;

    // Buffers allocated so far; reused ones are not counted again.
    int allocations() const { return allocations_; }

private:
    int width_;
    int height_;
    int allocations_ = 0;
};

} // namespace vorla::headless
