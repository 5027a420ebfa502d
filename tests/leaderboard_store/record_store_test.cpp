// The two record stores hold the same rules: ranks, ownership, one record per install and
// game, whole writes. The SQLite file and Redis run the same cases.
#include "support/redis_server.h"
#include "support/temp_dir.h"

#include "leaderboard_store/redis_store.h"
#include "leaderboard_store/sqlite_store.h"
#include "leaderboard_store/tree_service.h"
#include "platform/database/push_id.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace vorla::test {
using namespace vorla::leaderboard_store;
namespace {

const std::string token_a(64, 'a'), token_b(64, 'b');

// Every record its own install unless a test says otherwise.
std::string token_of(const std::string& id) { return std::string(44, 't') + id; }

RecordWrite score_write(const std::string& id, std::int64_t score, std::optional<std::string> token = std::nullopt) {
    return RecordWrite{"Vorla", id, std::nullopt, score, token ? *token : token_of(id)};
}

enum class Kind { sqlite, redis };

void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::sqlite ? "sqlite" : "redis"); }

class Stores : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::sqlite) {
            store_ = std::make_unique<SqliteStore>(dir_ / "leaderboard.db");
            return;
        }
        VORLA_SKIP_WITHOUT_REDIS();
        redis_ = std::make_unique<test::RedisServer>();
        store_ = std::make_unique<RedisStore>(redis_->url());
    }

    std::string new_id() { return ids_.next(); }

    test::TempDir dir_;
    std::unique_ptr<test::RedisServer> redis_;
    std::unique_ptr<RecordStore> store_;
    platform::database::PushIdGenerator ids_;
};

TEST_P(Stores, RanksMatchACountOfRecordsBeforeThroughRandomSaves) {
    std::mt19937 random(7);
    std::map<std::string, std::int64_t> scores;
    std::vector<std::string> ids;
    for (int i = 0; i < 60; ++i) ids.push_back(new_id());
    for (int step = 0; step < 400; ++step) {
        const auto& id = ids[random() % ids.size()];
        std::int64_t score = -static_cast<std::int64_t>(random() % 12); // plenty of ties
        ASSERT_EQ(store_->write(score_write(id, score)).status, WriteStatus::written);
        scores[id] = score;
    }
    for (const auto& [id, score] : scores) {
        std::int64_t before = 0;
        for (const auto& [other, other_score] : scores)
            before += other_score < score || (other_score == score && other < id);
        ASSERT_EQ(store_->find("Vorla", id)->rank, before + 1) << id;
    }
    auto first = store_->first_by_score("Vorla", 100);
    ASSERT_EQ(first.size(), scores.size());
    for (const auto& r : first) EXPECT_EQ(store_->find("Vorla", r.id)->rank, r.rank);
    EXPECT_EQ(store_->first_by_score("Vorla", 7).size(), 7u);
}

// The top 100 is kept ready in Redis and rebuilt by the writes that change it: records
// entering, leaving and moving inside it, and renamed while in it, all show at once.
TEST_P(Stores, TheTopFollowsWritesThatEnterLeaveMoveInsideAndRenameIt) {
    struct Kept {
        std::int64_t score;
        std::optional<std::string> name;
    };
    std::map<std::string, Kept> model;
    std::vector<std::string> ids;
    for (int i = 0; i < 150; ++i) ids.push_back(new_id());
    auto save = [&](const std::string& id, std::int64_t score, const std::optional<std::string>& name = std::nullopt) {
        ASSERT_EQ(store_->write({"Vorla", id, name, score, token_of(id)}).status, WriteStatus::written);
        model[id].score = score;
        if (name) model[id].name = name;
    };
    auto expect_top = [&](const char* step) {
        std::vector<std::pair<std::int64_t, std::string>> order;
        for (const auto& [id, kept] : model) order.emplace_back(kept.score, id);
        std::sort(order.begin(), order.end());
        for (std::int64_t limit : {1, 40, 100}) {
            auto first = store_->first_by_score("Vorla", limit);
            ASSERT_EQ(first.size(), std::min<std::size_t>(order.size(), static_cast<std::size_t>(limit))) << step;
            for (std::size_t i = 0; i < first.size(); ++i) {
                EXPECT_EQ(first[i].id, order[i].second) << step << " at " << i;
                EXPECT_EQ(first[i].score, order[i].first) << step << " at " << i;
                EXPECT_EQ(first[i].name, model[first[i].id].name) << step << " at " << i;
                EXPECT_EQ(first[i].rank, static_cast<std::int64_t>(i) + 1) << step;
            }
        }
    };
    for (int i = 0; i < 150; ++i)
        save(ids[i], -(i % 50) * 10, i % 3 ? std::optional<std::string>("P" + std::to_string(i)) : std::nullopt);
    expect_top("filled, with ties");
    save(ids[0], -1000); // from outside the top to first place
    expect_top("entered");
    save(ids[0], 0); // from first place to out of the top
    expect_top("left");
    save(ids[49], -485); // inside the top, a few places up
    expect_top("moved inside");
    save(ids[49], -485, "Ann \"quoted\", 名前");
    expect_top("renamed");
    save(ids[1], -490, ""); // an empty name is a name
    expect_top("empty name");
    save(ids[140], -5); // far outside, staying outside
    expect_top("moved outside");
}

// The server writes read replies as text without the JSON tree; they must be the bytes the
// tree dumps to, for every kind of name and for refusals.
TEST_P(Stores, ReadRepliesWrittenAsTextAreTheBytesOfTheJsonTree) {
    TreeService tree(*store_);
    std::vector<std::string> ids;
    const std::optional<std::string> names[] = {
        "Ann", "A\"b\\c", "Zoë 名前 😀", "", std::nullopt, std::string(64, 'x'), "a/b <i> \u007f"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        ids.push_back(new_id());
        ASSERT_EQ(
            store_->write({"Vorla", ids.back(), names[i], -static_cast<std::int64_t>(i % 3), token_of(ids.back())})
                .status,
            WriteStatus::written);
    }
    auto query = [](std::optional<std::int64_t> limit, std::string order = "Score") {
        return std::optional<ChildQuery>(ChildQuery{std::move(order), limit});
    };
    struct Case {
        std::string path;
        std::optional<ChildQuery> query;
    };
    std::vector<Case> cases = {{"Vorla/Users", query(1)},           {"Vorla/Users", query(3)},
                               {"Vorla/Users", query(100)},         {"Other/Users", query(40)},
                               {"Vorla/Users", query(0)},           {"Vorla/Users", query(5, "Name")},
                               {"Vorla/Users", std::nullopt},       {"Vorla/Users/" + new_id(), std::nullopt},
                               {"Vorla/Users/" + ids[0], query(1)}, {"Vorla/Users/x%2F", std::nullopt}};
    for (const auto& id : ids) cases.push_back({"Vorla/Users/" + id, std::nullopt});
    for (const auto& c : cases) {
        auto tree_reply = tree.read(c.path, c.query);
        auto text_reply = tree.read_text(c.path, c.query);
        EXPECT_EQ(text_reply.status, tree_reply.status) << c.path;
        EXPECT_EQ(text_reply.text, text_of(tree_reply)) << c.path;
    }
    EXPECT_EQ(tree.read_text("Vorla/Users/" + ids[1], std::nullopt).text, R"({"Name":"A\"b\\c","Score":-1,"Rank":3})");
}

TEST_P(Stores, KeepsNamesAndGamesApart) {
    auto id = new_id(), unnamed = new_id();
    ASSERT_EQ(store_->write({"Vorla", id, "Zoë, 名前", -5, token_of(id)}).status, WriteStatus::written);
    ASSERT_EQ(store_->write(score_write(unnamed, -9)).status, WriteStatus::written);
    ASSERT_EQ(store_->write({"Vorla", id, std::nullopt, -6, token_of(id)}).status, WriteStatus::written);
    auto record = store_->find("Vorla", id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "Zoë, 名前") << "a write without a name keeps it";
    EXPECT_EQ(record->score, -6);
    auto first = store_->first_by_score("Vorla", 40);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, unnamed);
    EXPECT_FALSE(first[0].name);
    EXPECT_FALSE(store_->find("Vorla", new_id()));
    EXPECT_FALSE(store_->find("Other", id));
    EXPECT_TRUE(store_->first_by_score("Other", 40).empty());
}

TEST_P(Stores, RefusesAnotherTokenASecondRecordAndANewRecordWithoutScore) {
    auto id = new_id();
    ASSERT_EQ(store_->write(score_write(id, -5, token_a)).status, WriteStatus::written);
    EXPECT_EQ(store_->write(score_write(id, -50, token_b)).status, WriteStatus::not_owner);
    EXPECT_EQ(store_->write(score_write(new_id(), -50, token_a)).status, WriteStatus::has_record);
    EXPECT_EQ(store_->write(RecordWrite{"Vorla", new_id(), "Bob", std::nullopt, token_b}).status,
              WriteStatus::needs_score);
    // One record per game: the same install may keep one in another game.
    EXPECT_EQ(store_->write(RecordWrite{"Other", new_id(), "Ann", -1, token_a}).status, WriteStatus::written);
    EXPECT_EQ(store_->find("Vorla", id)->score, -5);
    EXPECT_EQ(store_->first_by_score("Vorla", 40).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothStores, Stores, testing::Values(Kind::sqlite, Kind::redis),
                         [](const auto& info) { return info.param == Kind::sqlite ? "Sqlite" : "Redis"; });

class Store : public testing::Test {
protected:
    std::string new_id() { return ids_.next(); }
    test::TempDir dir_;
    std::filesystem::path file_ = dir_ / "leaderboard.db";
    platform::database::PushIdGenerator ids_;
};

TEST_F(Store, ABatchIsAppliedWholeOrNotAtAll) {
    SqliteStore store(file_);
    auto owned = new_id();
    ASSERT_EQ(store.write(score_write(owned, -1, token_b)).status, WriteStatus::written);
    std::vector<RecordWrite> batch;
    for (int i = 0; i < 30; ++i) batch.push_back(score_write(new_id(), -i));
    batch.push_back(score_write(owned, -99, token_a)); // owned by b: the whole batch must fail
    EXPECT_EQ(store.write_all(batch).status, WriteStatus::not_owner);
    EXPECT_EQ(store.first_by_score("Vorla", 100).size(), 1u);
    batch.pop_back();
    EXPECT_EQ(store.write_all(batch).status, WriteStatus::written);
    EXPECT_EQ(store.first_by_score("Vorla", 100).size(), 31u);
    EXPECT_EQ(store.find("Vorla", batch[29].id)->rank, 1);
}

TEST_F(Store, SurvivesReopeningAndSeesWritesOfAnotherConnection) {
    auto id = new_id(), later = new_id();
    {
        SqliteStore store(file_);
        ASSERT_EQ(store.write(RecordWrite{"Vorla", id, "Ann", -57, token_a}).status, WriteStatus::written);
    }
    SqliteStore reader(file_), writer(file_);
    auto r = reader.find("Vorla", id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "Ann");
    EXPECT_EQ(r->score, -57);
    EXPECT_EQ(r->rank, 1);
    ASSERT_EQ(writer.write(score_write(later, -60, token_b)).status, WriteStatus::written);
    EXPECT_EQ(reader.find("Vorla", id)->rank, 2) << "the reader's ranks follow the other connection";
    EXPECT_EQ(reader.write(score_write(later, -1, token_a)).status, WriteStatus::not_owner);
    EXPECT_EQ(reader.write(score_write(new_id(), -1, token_b)).status, WriteStatus::has_record);
}

TEST_F(Store, KeepsOnlyAHashOfTheToken) {
    {
        SqliteStore store(file_);
        ASSERT_EQ(store.write(score_write(new_id(), -1, token_a)).status, WriteStatus::written);
    }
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
    EXPECT_THROW(SqliteStore(dir_ / "a-folder"), StoreError);
}

TEST(RedisUrl, ReadsBothFormsAndSaysWhatIsWrong) {
    std::string problem;
    auto tcp = parse_redis_url("redis://10.0.0.5:6380/2", problem);
    ASSERT_TRUE(tcp) << problem;
    EXPECT_EQ(tcp->host, "10.0.0.5");
    EXPECT_EQ(tcp->port, 6380);
    EXPECT_EQ(tcp->db, 2);
    auto plain = parse_redis_url("redis://cache", problem);
    ASSERT_TRUE(plain) << problem;
    EXPECT_EQ(plain->port, 6379);
    EXPECT_EQ(plain->db, 0);
    auto unix_socket = parse_redis_url("unix:///run/redis/redis.sock?db=3", problem);
    ASSERT_TRUE(unix_socket) << problem;
    EXPECT_EQ(unix_socket->socket_path, "/run/redis/redis.sock");
    EXPECT_EQ(unix_socket->db, 3);
    struct Case {
        const char* url;
        const char* says;
    };
    for (const auto& c :
         {Case{"http://cache:6379", "not a redis://"}, Case{"redis://cache:0", "1 to 65535"},
          Case{"redis://cache:6379/x", "number"}, Case{"redis://:secret@cache", "no user name or password"},
          Case{"redis://:6379", "needs a host"}, Case{"unix://relative.sock", "absolute"},
          Case{"unix:///s.sock?timeout=1", "?db=N"}}) {
        problem.clear();
        EXPECT_FALSE(parse_redis_url(c.url, problem)) << c.url;
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.url << ": " << problem;
    }
}

TEST(RedisStore, ARedisThatIsDownIsUnavailableAndIsReachedAgainWhenBack) {
    VORLA_SKIP_WITHOUT_REDIS();
    test::RedisServer redis({.unix_socket = true});
    RedisStore store(redis.url(), std::chrono::milliseconds(300));
    auto id = std::string("-NzAAAAAAAAAAAAAAAAA");
    ASSERT_EQ(store.write(score_write(id, -5)).status, WriteStatus::written);
    redis.stop();
    auto refused = store.write(score_write(id, -6));
    EXPECT_EQ(refused.status, WriteStatus::unavailable);
    EXPECT_NE(refused.detail.find("cannot be reached"), std::string::npos) << refused.detail;
    EXPECT_THROW(store.find("Vorla", id), StoreUnavailable);
    EXPECT_THROW(store.first_by_score("Vorla", 40), StoreUnavailable);
    redis.start(); // nothing kept: no append-only file in this one
    EXPECT_FALSE(store.find("Vorla", id));
    EXPECT_EQ(store.write(score_write(id, -7)).status, WriteStatus::written);
    EXPECT_EQ(store.find("Vorla", id)->score, -7);
}

// A board written before its top was kept in Redis (or whose kept top was deleted by hand)
// is read from the sorted set, and the top is kept from then on.
TEST(RedisStore, ABoardWithoutItsKeptTopIsReadRightAndGetsItBack) {
    VORLA_SKIP_WITHOUT_REDIS();
    test::RedisServer redis({.unix_socket = true});
    RedisStore store(redis.url());
    platform::database::PushIdGenerator ids;
    auto first = ids.next(), second = ids.next();
    ASSERT_EQ(store.write({"Vorla", first, "Ann", -9, token_of(first)}).status, WriteStatus::written);
    ASSERT_EQ(store.write(score_write(second, -3)).status, WriteStatus::written);
    auto* raw = redisConnectUnix(redis.url().substr(7).c_str());
    ASSERT_TRUE(raw && !raw->err);
    auto command = [&](const char* text) {
        auto* reply = static_cast<redisReply*>(redisCommand(raw, text));
        auto value = reply && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -1;
        freeReplyObject(reply);
        return value;
    };
    ASSERT_EQ(command("DEL vorla:{Vorla}:top:100"), 1) << "the top is kept under this key";
    auto top = store.first_by_score("Vorla", 40);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].id, first);
    EXPECT_EQ(top[0].name, "Ann");
    EXPECT_EQ(top[1].id, second);
    EXPECT_FALSE(top[1].name);
    EXPECT_EQ(command("EXISTS vorla:{Vorla}:top:100"), 1);
    redisFree(raw);
}

} // namespace
} // namespace vorla::test
