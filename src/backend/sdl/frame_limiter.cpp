#include "backend/sdl/frame_limiter.h"

namespace vorla::sdl {

void FrameLimiter::set_rate(int fps) {
    fps = fps > 0 ? fps : 0;
    // Apps set the rate every frame; only a change starts a new schedule.
    if (fps == fps_ && started_) return;
    fps_ = fps;
    period_ = fps_ > 0 ? Duration(1'000'000'000 / fps_) : Duration(0);
    started_ = false;
}

FrameLimiter::Duration FrameLimiter::wait_before_present(Duration now) {
    if (period_.count() == 0) return Duration(0);
    if (!started_) {
        started_ = true;
        next_ = now + period_;
        return Duration(0);
    }
    if (now < next_) {
        const Duration wait = next_ - now;
        next_ += period_;
        return wait;
    }
    // Late: more than a whole frame behind means a stall; start a fresh schedule.
    next_ = (now - next_ > period_) ? now + period_ : next_ + period_;
    return Duration(0);
}

} // namespace vorla::sdl
