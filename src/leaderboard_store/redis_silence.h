#pragma once
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorla::leaderboard_store {

// Once Redis has left a call unanswered for a whole timeout (frozen, or the network gone),
// calls over the next timeout fail at once instead of each waiting as long. A request queued
// on an event loop behind a write that waits would otherwise wait for both: with this, a
// frozen Redis holds any request about one timeout at most. The first answer opens the way
// again. Shared by the blocking calls and the reads that do not wait; safe from any thread.
class RedisSilence {
public:
    explicit RedisSilence(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    void saw_silence() { until_.store(now() + timeout_.count(), std::memory_order_relaxed); }
    void saw_answer() {
        if (until_.load(std::memory_order_relaxed) != 0) until_.store(0, std::memory_order_relaxed);
    }
    // Why a call fails without being tried, or nothing.
    std::optional<std::string> refusal(std::string_view url) const {
        if (now() >= until_.load(std::memory_order_relaxed)) return std::nullopt;
        return "Redis at " + std::string(url) + " cannot be reached: no answer within " +
               std::to_string(timeout_.count()) + " ms a moment ago";
    }

private:
    static std::int64_t now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    std::chrono::milliseconds timeout_;
    std::atomic<std::int64_t> until_{0};
};

} // namespace vorla::leaderboard_store
