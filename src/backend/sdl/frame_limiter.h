#pragma once
#include <chrono>

namespace vorla::sdl {

// Holds frames to a steady rate when the swap does not wait for the display (vsync off,
// refused, or a driver that returns at once). It keeps a schedule of deadlines; a frame
// that comes in late moves the schedule instead of making the next frames rush.
class FrameLimiter {
public:
    using Duration = std::chrono::nanoseconds;

    // fps <= 0: no limit.
    explicit FrameLimiter(int fps = 60) { set_rate(fps); }
    void set_rate(int fps);
    int rate() const { return fps_; }

    // `now` from any steady clock; returns how long to wait before presenting.
    Duration wait_before_present(Duration now);

private:
    int fps_ = 0;
    Duration period_{0};
    Duration next_{0};
    bool started_ = false;
};

} // namespace vorla::sdl
