/*
 * Hands out zero-filled frames of the screen's size and counts how many had to be allocated.
 */
#include "backend/headless/headless_capture.h"

namespace vorla::headless {

namespace {

class BlankFrame final : public platform::CapturedFrame {
public:
    // Four bytes per pixel, 2,073,600 for 540 by 960; starting with a size_t keeps the product
    // from overflowing int.
    BlankFrame(int width, int height) : width_(width), height_(height), pixels_(std::size_t{4} * width * height, 0) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::size_t bytes() const override { return pixels_.size(); }
    std::vector<std::uint8_t> pixels() const override { return pixels_; }
    bool fits(int width, int height) const { return width == width_ && height == height_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace

// The parameter itself counts as one owner, so a caller must move its pointer in for reuse to
// happen.
std::shared_ptr<platform::CapturedFrame> HeadlessCapture::capture(std::shared_ptr<platform::CapturedFrame> reuse) {
    // Taken over only when nobody else still holds it.
    if (auto* frame = dynamic_cast<BlankFrame*>(reuse.get());
        frame && reuse.use_count() == 1 && frame->fits(width_, height_))
        return reuse;
    ++allocations_;
    return std::make_shared<BlankFrame>(width_, height_);
}

} // namespace vorla::headless
