/*
 * Checks that RankIndex counts places from 1 in ascending score, with ties settled by id, and that
 * places follow when a key is moved by erasing the old one and inserting the new.
 */
#include "leaderboard_store/rank_index.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::leaderboard_store;
namespace {

TEST(RankIndex, RanksByScoreThenIdAndFollowsMoves) {
    RankIndex index;
    index.assign({RankKey::of(-5, "cccccccccccccccccccc"), RankKey::of(-9, "bbbbbbbbbbbbbbbbbbbb"),
                  RankKey::of(-5, "aaaaaaaaaaaaaaaaaaaa")});
    EXPECT_EQ(index.rank_of(RankKey::of(-9, "bbbbbbbbbbbbbbbbbbbb")), 1);
    EXPECT_EQ(index.rank_of(RankKey::of(-5, "aaaaaaaaaaaaaaaaaaaa")), 2);
    EXPECT_EQ(index.rank_of(RankKey::of(-5, "cccccccccccccccccccc")), 3);

    index.erase(RankKey::of(-5, "cccccccccccccccccccc"));
    index.insert(RankKey::of(-10, "cccccccccccccccccccc"));
    index.insert(RankKey::of(-10, "cccccccccccccccccccc")); // already there: no second copy
    index.erase(RankKey::of(-1, "zzzzzzzzzzzzzzzzzzzz"));   // not there: nothing happens
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.rank_of(RankKey::of(-10, "cccccccccccccccccccc")), 1);
    // -10 and -9 now come before it, so it drops from 2 to 3.
    EXPECT_EQ(index.rank_of(RankKey::of(-5, "aaaaaaaaaaaaaaaaaaaa")), 3);
}

} // namespace
} // namespace vorla::test
