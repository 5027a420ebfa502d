/*
 * Checks how long a frame limiter asks to wait before each present. The times are passed in by
 * hand, so nothing sleeps and the waits compare exactly to the nanosecond. The first call starts a
 * schedule, later calls are measured against it, and changing the rate begins a new one.
 */
#include "backend/sdl/frame_limiter.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::sdl;
namespace {

using namespace std::chrono_literals;
using D = FrameLimiter::Duration;

struct Step {
    D now;
    D expected_wait;
};

struct LimiterCase {
    const char* name;
    int fps;
    std::vector<Step> steps;
};

TEST(FrameLimiter, WaitsOutTheRestOfEachFrame) {
    // At 60 a second a frame lasts 16,666,666 ns. A present at 20 ms is late and does not wait,
    // but the next is still due at two frames, about 33.3 ms, so 2 ms before that it waits 2 ms.
    // After 100 ms the old schedule is dropped and the next present is due one frame after the
    // stall.
    const D frame = D(1'000'000'000 / 60);
    const LimiterCase cases[] = {
        {"no limit", 0, {{0ms, 0ns}, {1ms, 0ns}, {2ms, 0ns}}},
        {"fast frames wait", 60, {{0ms, 0ns}, {4ms, frame - 4ms}, {frame + 1ms, frame - 1ms}}},
        {"a late frame keeps the schedule", 60, {{0ms, 0ns}, {20ms, 0ns}, {frame * 2 - 2ms, 2ms}}},
        {"a stall starts a new schedule", 60, {{0ms, 0ns}, {100ms, 0ns}, {101ms, frame - 1ms}}},
    };
    for (const LimiterCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLimiter limiter(c.fps);
        for (const Step& s : c.steps) EXPECT_EQ(limiter.wait_before_present(s.now).count(), s.expected_wait.count());
    }
}

TEST(FrameLimiter, ChangingTheRateRestartsTheSchedule) {
    FrameLimiter limiter(60);
    limiter.wait_before_present(0ms);
    limiter.set_rate(30);
    // The first present after the change does not wait and starts the schedule at 50 ms. At 60 ms,
    // 10 ms of the new 33.3 ms frame are gone.
    EXPECT_EQ(limiter.wait_before_present(50ms).count(), 0);
    EXPECT_EQ(limiter.wait_before_present(60ms).count(), (D(1'000'000'000 / 30) - 10ms).count());
}

TEST(FrameLimiter, SettingTheSameRateKeepsTheSchedule) {
    FrameLimiter limiter(60);
    limiter.wait_before_present(0ms);
    limiter.set_rate(60);
    EXPECT_EQ(limiter.wait_before_present(4ms).count(), (D(1'000'000'000 / 60) - 4ms).count());
}

} // namespace
} // namespace vorla::test
