// The token bucket on a clock the test holds: the burst's edge, the refill and its cap, the
// wait it names, and keys kept apart.
#include "server/rate_limiter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorla::test {
using server::RateLimiter;
namespace {

const RateLimiter::Clock::time_point t0{};

// How many requests of `key` pass at `now` before the first refusal (at most `most`).
int passing(RateLimiter& limiter, const std::string& key, RateLimiter::Clock::time_point now, int most = 100) {
    int passed = 0;
    while (passed < most && !limiter.take(key, now)) ++passed;
    return passed;
}

TEST(RateLimiter, ABurstPassesWholeAndNotOneMore) {
    for (const int burst : {1, 3, 10}) {
        SCOPED_TRACE(burst);
        RateLimiter limiter(1.0, burst);
        EXPECT_EQ(passing(limiter, "a", t0), burst);
        EXPECT_EQ(limiter.take("a", t0), std::optional<int>(1)) << "still refused, one second to wait";
    }
}

TEST(RateLimiter, TheBucketRefillsAtItsRateUpToTheBurst) {
    using std::chrono::milliseconds;
    RateLimiter limiter(2.0, 3);
    ASSERT_EQ(passing(limiter, "a", t0), 3);
    EXPECT_EQ(passing(limiter, "a", t0 + milliseconds(499)), 0) << "not quite one token back";
    EXPECT_EQ(passing(limiter, "a", t0 + milliseconds(500)), 1) << "one token after half a second";
    EXPECT_EQ(passing(limiter, "a", t0 + milliseconds(1500)), 2);
    EXPECT_EQ(passing(limiter, "a", t0 + std::chrono::hours(1)), 3) << "a long rest refills only the burst";
}

TEST(RateLimiter, ARefusalNamesTheWholeSecondsUntilTheNextToken) {
    RateLimiter slow(0.25, 1);
    ASSERT_FALSE(slow.take("a", t0));
    EXPECT_EQ(slow.take("a", t0), std::optional<int>(4));
    EXPECT_EQ(slow.take("a", t0 + std::chrono::seconds(1)), std::optional<int>(3));
}

TEST(RateLimiter, EachKeyHasItsOwnBucket) {
    RateLimiter limiter(1.0, 2);
    ASSERT_EQ(passing(limiter, "a", t0), 2);
    EXPECT_EQ(passing(limiter, "b", t0), 2) << "a's refusal is not b's";
    EXPECT_EQ(passing(limiter, "a", t0), 0);
}

TEST(RateLimiter, ARateOfZeroLimitsNothing) {
    RateLimiter off(0, 1);
    EXPECT_EQ(passing(off, "a", t0, 50), 50);
}

} // namespace
} // namespace vorla::test
