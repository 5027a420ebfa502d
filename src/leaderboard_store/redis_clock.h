#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

namespace vorla::leaderboard_store {

// Redis's clock as this process sees it, so that a write can carry a deadline in Redis's own
// time. The write script gives up when Redis runs it past that deadline, which falls before
// this process stops waiting for the answer: a write answered "unavailable" after its timeout
// is then not made later by a Redis that was frozen and wakes. Learned from TIME on each new
// connection, and again from each write that came too late, in case Redis's clock was set
// (the offset is taken at the reply, so it errs early by up to a round trip); until then
// writes carry none. Safe from any thread.
class RedisClock {
public:
    using Clock = std::chrono::steady_clock;

    // A script run this long after it was sent may still get its answer back in time.
    explicit RedisClock(std::chrono::milliseconds timeout) : run_within_(timeout * 3 / 4) {}

    // Redis's TIME (in microseconds) as read at `received`.
    void saw(std::int64_t redis_us, Clock::time_point received) {
        offset_us_.store(redis_us - micros(received), std::memory_order_relaxed);
        known_.store(true, std::memory_order_release);
    }
    // The deadline, in Redis's microseconds, for a write sent at `sent`; 0 (none) while
    // Redis's clock is unknown.
    std::int64_t deadline_for(Clock::time_point sent) const {
        if (!known_.load(std::memory_order_acquire)) return 0;
        return micros(sent) + offset_us_.load(std::memory_order_relaxed) +
               std::chrono::duration_cast<std::chrono::microseconds>(run_within_).count();
    }

private:
    static std::int64_t micros(Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    }

    std::chrono::milliseconds run_within_;
    std::atomic<std::int64_t> offset_us_{0};
    std::atomic<bool> known_{false};
};

} // namespace vorla::leaderboard_store
