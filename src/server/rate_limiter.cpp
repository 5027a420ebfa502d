/*
 * Keeps token buckets that refill lazily: no timer runs, and the tokens due are worked out from
 * the time passed when a key is next looked at. A key without a bucket counts as full, which lets
 * full buckets be dropped freely. One mutex guards the map.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace vorla::server {

// A burst below 1 could never hold the one token a request costs, so it is raised to 1.
RateLimiter::RateLimiter(double per_second, double burst, std::size_t max_keys)
    : per_second_(per_second), burst_(std::max(burst, 1.0)), max_keys_(max_keys) {}

std::optional<int> RateLimiter::wait(const std::string& key, Clock::time_point now) {
    if (!enabled()) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) return std::nullopt;
    std::chrono::duration<double> elapsed = now - it->second.updated;
    auto tokens = std::min(burst_, it->second.tokens + std::max(0.0, elapsed.count()) * per_second_);
    if (tokens >= 1.0) return std::nullopt;
    return static_cast<int>(std::ceil((1.0 - tokens) / per_second_));
}

void RateLimiter::give_back(const std::string& key, double amount) {
    if (!enabled()) return;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    // `updated` stays as it was, so the refill since then is still credited by the next take().
    if (it != buckets_.end()) it->second.tokens = std::min(burst_, it->second.tokens + amount);
}

std::optional<int> RateLimiter::take(const std::string& key, Clock::time_point now, double amount) {
    if (!enabled()) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        // Must come before the emplace, as it may clear the whole map.
        if (buckets_.size() >= max_keys_) forget_refilled(now);
        it = buckets_.emplace(key, Bucket{burst_, now}).first;
    }
    auto& bucket = it->second;
    std::chrono::duration<double> elapsed = now - bucket.updated;
    bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, elapsed.count()) * per_second_);
    bucket.updated = now;
    if (bucket.tokens >= amount) {
        bucket.tokens -= amount;
        return std::nullopt;
    }
    // Rounded up so that a retry is not early: 0.25 tokens at 0.5 per second gives 0.75 / 0.5 =
    // 1.5, so 2 s.
    return static_cast<int>(std::ceil((amount - bucket.tokens) / per_second_));
}

void RateLimiter::forget_refilled(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        std::chrono::duration<double> elapsed = now - entry.second.updated;
        return entry.second.tokens + elapsed.count() * per_second_ >= burst_;
    });
    if (buckets_.size() >= max_keys_) buckets_.clear();
}

} // namespace vorla::server
