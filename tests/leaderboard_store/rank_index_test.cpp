/*
 * Checks that a rank is one plus the number of keys sorting before it, lower scores first, and
 * that ranks stay right as keys come and go.
 */
#include "leaderboard_store/rank_index.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::leaderboard_store;
namespace {

TEST(RankIndex, RanksByScoreThenWhoReachedItFirstThenIdAndFollowsMoves) {
    RankIndex index;
    // "a" sorts first by id, but "c" reached -5 first.
    index.assign({RankKey::of(-5, 100, "cccccccccccccccccccc"), RankKey::of(-9, 300, "bbbbbbbbbbbbbbbbbbbb"),
                  RankKey::of(-5, 200, "aaaaaaaaaaaaaaaaaaaa"), RankKey::of(-5, 200, "dddddddddddddddddddd")});
    EXPECT_EQ(index.rank_of(RankKey::of(-9, 300, "bbbbbbbbbbbbbbbbbbbb")), 1);
    EXPECT_EQ(index.rank_of(RankKey::of(-5, 100, "cccccccccccccccccccc")), 2);
    EXPECT_EQ(index.rank_of(RankKey::of(-5, 200, "aaaaaaaaaaaaaaaaaaaa")), 3);
    EXPECT_EQ(index.rank_of(RankKey::of(-5, 200, "dddddddddddddddddddd")), 4) << "the same time: by id";

    // A new score means a new key, so a move erases the old key, with its old score and time, and
    // inserts another.
    index.erase(RankKey::of(-5, 100, "cccccccccccccccccccc"));
    index.insert(RankKey::of(-10, 400, "cccccccccccccccccccc"));
    index.insert(RankKey::of(-10, 400, "cccccccccccccccccccc")); // already there: no second copy
    index.erase(RankKey::of(-1, 0, "zzzzzzzzzzzzzzzzzzzz"));     // not there: nothing happens
    EXPECT_EQ(index.size(), 4u);
    EXPECT_EQ(index.rank_of(RankKey::of(-10, 400, "cccccccccccccccccccc")), 1);
    // Still third: the record that was ahead at -5 has moved to -10, so -10 and -9 now precede it.
    EXPECT_EQ(index.rank_of(RankKey::of(-5, 200, "aaaaaaaaaaaaaaaaaaaa")), 3);
}

} // namespace
} // namespace vorla::test
