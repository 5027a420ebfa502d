/*
 * Exercises the leaderboard store against a real SQLite file in a temporary folder. Writes go in
 * under a game, a record id and an owner token, and are read back as ranked records, where the
 * lowest score ranks first. The tests cover ranking, separation of games, ownership,
 * all-or-nothing batches, two connections to one file, and what ends up stored on disk.
 */
#include "database/temp_dir.h"

#include "platform/database/leaderboard_store.h"
#include "platform/database/push_id.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <random>

namespace vorla::platform::database {
namespace {

const std::string token_a(64, 'a'), token_b(64, 'b');

// Leaves the name unset, so the tests that need a name build their RecordWrite by hand.
RecordWrite score_write(const std::string& id, std::int64_t score, const std::string& token = token_a) {
    return RecordWrite{"Vorla", id, std::nullopt, score, token};
}

class Store : public testing::Test {
protected:
    std::string new_id() { return ids_.next(); }
    test::TempDir dir_;
    // Built from dir_, so it must stay declared after it. The stores are locals of the test bodies
    // and are therefore closed before the folder is removed.
    std::filesystem::path file_ = dir_ / "leaderboard.db";
    PushIdGenerator ids_;
};

TEST_F(Store, RanksMatchACountOfRecordsBeforeThroughRandomSaves) {
    LeaderboardStore store(file_);
    // The fixed seed repeats the same saves on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::map<std::string, std::int64_t> scores;
    std::vector<std::string> ids;
    for (int i = 0; i < 60; ++i) ids.push_back(new_id());
    for (int step = 0; step < 400; ++step) {
        const auto& id = ids[random() % ids.size()];
        // Scores run from -11 to 0, so up to 60 ids share 12 values. The cast comes before the
        // minus because negating the unsigned result would wrap.
        std::int64_t score = -static_cast<std::int64_t>(random() % 12);   // plenty of ties
        ASSERT_EQ(store.write(score_write(id, score)).status, WriteStatus::written);
        scores[id] = score;
    }
    for (const auto& [id, score] : scores) {
        // The expected rank is counted the slow way: records with a lower score come before, and
        // equal scores are split by the smaller id. Scores -9, -5, -5 thus give ranks 1, 2 and 3,
        // never a shared rank.
        std::int64_t before = 0;
        for (const auto& [other, other_score] : scores)
            before += other_score < score || (other_score == score && other < id);
        ASSERT_EQ(store.find("Vorla", id)->rank, before + 1) << id;
    }
    auto first = store.first_by_score("Vorla", 100);
    ASSERT_EQ(first.size(), scores.size());
    for (const auto& r : first) EXPECT_EQ(store.find("Vorla", r.id)->rank, r.rank);
}

TEST_F(Store, KeepsGamesApart) {
    LeaderboardStore store(file_);
    auto id = new_id();
    ASSERT_EQ(store.write(score_write(id, -5)).status, WriteStatus::written);
    EXPECT_FALSE(store.find("Other", id));
    EXPECT_TRUE(store.first_by_score("Other", 40).empty());
}

TEST_F(Store, RefusesWritesByAnotherTokenAndNewRecordsWithoutScore) {
    LeaderboardStore store(file_);
    auto id = new_id();
    ASSERT_EQ(store.write(score_write(id, -5)).status, WriteStatus::written);
    // The refused score of -50 would have ranked better, so the later check for -5 shows that the
    // refusal changed nothing.
    EXPECT_EQ(store.write(score_write(id, -50, token_b)).status, WriteStatus::not_owner);
    EXPECT_EQ(store.write(RecordWrite{"Vorla", new_id(), "Bob", std::nullopt, token_b}).status,
              WriteStatus::needs_score);
    EXPECT_EQ(store.find("Vorla", id)->score, -5);
    EXPECT_EQ(store.first_by_score("Vorla", 40).size(), 1u);
}

TEST_F(Store, ABatchIsAppliedWholeOrNotAtAll) {
    LeaderboardStore store(file_);
    auto owned = new_id();
    ASSERT_EQ(store.write(score_write(owned, -1, token_b)).status, WriteStatus::written);
    std::vector<RecordWrite> batch;
    for (int i = 0; i < 30; ++i) batch.push_back(score_write(new_id(), -i));
    // Placed last, so a store that kept writes as it went would leave 30 new records behind
    // instead of the single owned one.
    batch.push_back(score_write(owned, -99));   // owned by b: the whole batch must fail
    EXPECT_EQ(store.write_all(batch).status, WriteStatus::not_owner);
    EXPECT_EQ(store.first_by_score("Vorla", 100).size(), 1u);
    batch.pop_back();
    EXPECT_EQ(store.write_all(batch).status, WriteStatus::written);
    EXPECT_EQ(store.first_by_score("Vorla", 100).size(), 31u);
    // The batch scores run from 0 down to -29, so its last entry is the lowest and passes the
    // owned record at -1.
    EXPECT_EQ(store.find("Vorla", batch[29].id)->rank, 1);
}

TEST_F(Store, SurvivesReopeningAndSeesWritesOfAnotherConnection) {
    auto id = new_id(), later = new_id();
    {
        LeaderboardStore store(file_);
        ASSERT_EQ(store.write(RecordWrite{"Vorla", id, "Ann", -57, token_a}).status, WriteStatus::written);
    }
    // Both connections are open before the next write, so the reader cannot get the new rank
    // merely by loading the file afterwards.
    LeaderboardStore reader(file_), writer(file_);
    auto r = reader.find("Vorla", id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "Ann");
    EXPECT_EQ(r->score, -57);
    EXPECT_EQ(r->rank, 1);
    ASSERT_EQ(writer.write(score_write(later, -60, token_b)).status, WriteStatus::written);
    EXPECT_EQ(reader.find("Vorla", id)->rank, 2) << "the reader's ranks follow the other connection";
    EXPECT_EQ(reader.write(score_write(later, -1, token_a)).status, WriteStatus::not_owner);
}

TEST_F(Store, KeepsOnlyAHashOfTheToken) {
    {
        LeaderboardStore store(file_);
        ASSERT_EQ(store.write(score_write(new_id(), -1)).status, WriteStatus::written);
    }
    // The store's scope has ended, so the file is read here with plain SQLite, and selecting every
    // column also covers any added to the table later.
    SQLite::Database db(file_.string());
    SQLite::Statement rows(db, "SELECT * FROM records");
    while (rows.executeStep())
        for (int c = 0; c < rows.getColumnCount(); ++c) {
            auto column = rows.getColumn(c);
            std::string bytes(static_cast<const char*>(column.getBlob()), static_cast<std::size_t>(column.getBytes()));
            EXPECT_EQ(bytes.find(token_a), std::string::npos) << "column " << c;
        }
}

TEST_F(Store, AFileThatCannotBeOpenedIsAStoreError) {
    std::filesystem::create_directories(dir_ / "a-folder");
    EXPECT_THROW(LeaderboardStore(dir_ / "a-folder"), StoreError);
}

} // namespace
} // namespace vorla::platform::database
