/*
 * Exercises the generator of 20-character names that sort as text in the order they were made.
 * Fixed times passed to next pin down the leading eight characters and the order; calls without a
 * time use the system clock.
 */
#include "platform/database/push_id.h"

#include <gtest/gtest.h>

#include <string_view>
#include <unordered_set>

namespace vorla::test {
using namespace vorla::platform::database;
namespace {

TEST(PushId, IsTwentyCharactersOfTheSortableAlphabet) {
    PushIdGenerator ids;
    std::string_view alphabet = PushIdGenerator::alphabet;
    // Ends at 62 because the body also reads a + 1, so the last pair compared is 62 and 63 of the
    // 64 characters.
    for (char a = 0; a < 63; ++a) ASSERT_LT(alphabet[a], alphabet[a + 1]) << "alphabet must sort as its digits";
    auto id = ids.next();
    ASSERT_EQ(id.size(), 20u);
    EXPECT_EQ(id.find_first_not_of(alphabet), std::string::npos) << id;
}

TEST(PushId, StartsWithTheTimeInBase64) {
    PushIdGenerator ids;
    EXPECT_EQ(ids.next(0).substr(0, 8), "--------");
    // Digits run from the most significant, with '-' as zero and '0' as one: 64 is 1 * 64 + 0,
    // hence "0-", and 4161 is 4096 + 64 + 1, hence "000".
    EXPECT_EQ(ids.next(64).substr(0, 8), "------0-");
    EXPECT_EQ(ids.next(64 * 64 + 64 + 1).substr(0, 8), "-----000");
}

TEST(PushId, SortsInTheOrderMadeEvenWithinAMillisecondOrWhenTheClockStepsBack) {
    PushIdGenerator ids;
    std::string last = ids.next(1'000);
    // The name for 4'000 must still sort after the one for 5'000, so encoding the given time alone
    // would not do.
    for (std::int64_t t : {1'000, 1'000, 1'001, 5'000, 4'000, 4'000, 5'000, 6'000}) {
        auto id = ids.next(t);
        EXPECT_LT(last, id) << "at " << t;
        last = id;
    }
    for (int i = 0; i < 10'000; ++i) {
        auto id = ids.next(7'000);
        ASSERT_LT(last, id);
        last = id;
    }
}

TEST(PushId, IsUniqueAcrossGeneratorsMakingNamesAtTheSameTime) {
    PushIdGenerator a, b;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 50'000; ++i) {
        ASSERT_TRUE(seen.insert(a.next(123'456)).second);
        ASSERT_TRUE(seen.insert(b.next(123'456)).second);
    }
}

TEST(PushId, TheSystemClockGivesIncreasingNames) {
    PushIdGenerator ids;
    auto first = ids.next();
    auto second = ids.next();
    EXPECT_LT(first, second);
    // Equality is allowed because both calls may fall within the same millisecond.
    EXPECT_GE(second.substr(0, 8), first.substr(0, 8));
}

} // namespace
} // namespace vorla::test
