#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vorla::server {

// A token bucket per key (a client address, an install token's digest): `burst` requests at
// once, refilled at `per_second`. Holds at most `max_keys` buckets; when full, it forgets
// the buckets that have refilled, and failing that all of them, so a flood of new keys costs
// bounded memory. Thread-safe.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double per_second, double burst, std::size_t max_keys = 100000);

    // Takes one request for `key` (or `amount` of its budget): nothing when allowed, else the
    // seconds until it would be.
    std::optional<int> take(const std::string& key, Clock::time_point now = Clock::now(), double amount = 1.0);
    // The same, without taking: whether a request would be allowed now, else the seconds.
    std::optional<int> wait(const std::string& key, Clock::time_point now = Clock::now());
    // Returns one taken (or `amount`) for a request that turned out not to count.
    void give_back(const std::string& key, double amount = 1.0);
    bool enabled() const { return per_second_ > 0; }

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void forget_refilled(Clock::time_point now);

    double per_second_, burst_;
    std::size_t max_keys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace vorla::server
