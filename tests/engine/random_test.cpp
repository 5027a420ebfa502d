/*
 * Checks the random generator's ranges, evenness and repeatability by drawing many values and
 * comparing counts, extremes and averages with what an even spread would give. Seeds are fixed, so
 * a run draws the same values each time and the statistical limits do not fail by chance now and
 * then.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace vorla::test {
using namespace vorla::engine;
namespace {

TEST(Random, RangeIntExcludesTheUpperBoundAndCoversEveryValueEvenly) {
    struct Case {
        int lo, hi;
    };
    // Ranges across zero matter: rounding toward zero would give 0 a double share.
    for (Case c : {Case{0, 3}, Case{-2, 2}, Case{0, 2}, Case{5, 6}, Case{-7, 9}}) {
        SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
        Random random(42);
        std::map<int, int> seen;
        const int draws = 20000 * (c.hi - c.lo);
        for (int i = 0; i < draws; ++i) ++seen[random.range_int(c.lo, c.hi)];
        // As many distinct values as the range holds, with the smallest and largest in place,
        // means that none is missing.
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo));
        EXPECT_EQ(seen.begin()->first, c.lo);
        EXPECT_EQ(seen.rbegin()->first, c.hi - 1);
        // The spread of such a count is at most about 141 (the root of 20000), so 600 leaves over
        // four times that.
        for (auto [value, count] : seen) EXPECT_NEAR(count, 20000, 600) << value;
    }
}

TEST(Random, RangeIntStaysInsideWideAndEmptyRanges) {
    Random random(7);
    for (int i = 0; i < 10000; ++i) {
        // The widths of both ranges, 2^32 - 1 and 4000000000, do not fit in an int.
        const int wide = random.range_int(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
        const int big = random.range_int(-2000000000, 2000000000);
        EXPECT_GE(big, -2000000000);
        EXPECT_LT(big, 2000000000);
    }
    // An empty or reversed range gives its lower bound.
    EXPECT_EQ(random.range_int(4, 4), 4);
    EXPECT_EQ(random.range_int(4, 1), 4);
}

TEST(Random, RangeFloatStaysInsideBothBoundsAndReachesNearEach) {
    struct Case {
        float lo, hi;
    };
    for (Case c : {Case{0, 1}, Case{2.1f, 3.0f}, Case{-5, 5}, Case{0.5f, 2.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
        Random random(3);
        // Started at the opposite ends so that the first draw replaces both.
        float low = c.hi, high = c.lo;
        double sum = 0;
        const int draws = 100000;
        for (int i = 0; i < draws; ++i) {
            const float v = random.range_float(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            low = std::min(low, v);
            high = std::max(high, v);
            sum += v;
        }
        const float span = c.hi - c.lo;
        // With 100000 draws the expected gap to each end is about 1e-5 of the span, a hundredth of
        // this limit.
        EXPECT_LT(low - c.lo, span * 1e-3f);
        EXPECT_LT(c.hi - high, span * 1e-3f);
        EXPECT_NEAR(sum / draws, (c.lo + c.hi) / 2.0, span * 0.01);
    }
    Random random(3);
    EXPECT_EQ(random.range_float(1.5f, 1.5f), 1.5f);
}

TEST(Random, SameSeedSameSequenceAndReseedingStartsOver) {
    auto draw = [](Random& r) {
        std::vector<double> out;
        // Alternates floats and ints so that both kinds of draw are covered by one sequence.
        for (int i = 0; i < 50; ++i) out.push_back(i % 2 ? r.range_int(0, 1000) : r.range_float(0, 1));
        return out;
    };
    Random a(123), b(123), c(124);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    // By now 50 draws have moved this generator on, so matching again needs a full reset.
    a.seed(123);
    EXPECT_EQ(draw(a), first);
}

} // namespace
} // namespace vorla::test
