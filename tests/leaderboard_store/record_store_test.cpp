// The two record stores hold the same rules: ranks, ownership, one record per install and
// game, whole writes. The SQLite file and Redis run the same cases.
#include "support/redis_server.h"
#include "support/temp_dir.h"

#include "leaderboard_store/redis_store.h"
#include "leaderboard_store/rules.h"
#include "leaderboard_store/sha256.h"
#include "leaderboard_store/sqlite_store.h"
#include "leaderboard_store/tree_service.h"
#include "platform/database/push_id.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <random>
#include <thread>

namespace vorla::test {
using namespace vorla::leaderboard_store;
namespace {

// For tests in which installs must clash or share a record. They are as long as what token_of
// makes: 44 characters plus a 20-character id.
const std::string token_a(64, 'a'), token_b(64, 'b');

std::string hex_of_token(const std::string& token) {
    std::string hex;
    for (auto b : sha256(token)) hex += fmt::format("{:02x}", b);
    return hex;
}

// Every record its own install unless a test says otherwise.
std::string token_of(const std::string& id) { return std::string(44, 't') + id; }

// Leaves the name out, which is not the same as an empty name. Without a token, one is derived
// from the id, so different ids never clash over ownership.
RecordWrite score_write(const std::string& id, std::int64_t score, std::optional<std::string> token = std::nullopt) {
    return RecordWrite{"Vorla", id, std::nullopt, score, token ? *token : token_of(id)};
}

enum class Kind { sqlite, redis };

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in its
// output.
void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::sqlite ? "sqlite" : "redis"); }

class Stores : public testing::TestWithParam<Kind> {
protected:
    // The SQLite case returns before the skip, so it runs on machines without Redis. The skip
    // leaves SetUp and the test body is not run, so store_ is never used while null.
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

    // Members are destroyed in reverse order: the store goes first, then the server it talks to,
    // and the folder that holds the database file last.
    test::TempDir dir_;
    std::unique_ptr<test::RedisServer> redis_;
    std::unique_ptr<RecordStore> store_;
    platform::database::PushIdGenerator ids_;
};

// Ties go to who reached the score first, whatever the ids; saving the same score again
// keeps its time. The ids are made newest first, so an order by id would be the reverse.
TEST_P(Stores, RanksMatchACountOfRecordsBeforeThroughRandomSaves) {
    std::mt19937 random(7);
    struct Reached {
        std::int64_t score;
        int step;
    };
    std::map<std::string, Reached> model;
    std::vector<std::string> ids;
    for (int i = 0; i < 60; ++i) ids.push_back(new_id());
    std::reverse(ids.begin(), ids.end());
    for (int step = 0; step < 400; ++step) {
        const auto& id = ids[random() % ids.size()];
        std::int64_t score = -static_cast<std::int64_t>(random() % 12); // plenty of ties, and zeros
        ASSERT_EQ(store_->write(score_write(id, score)).status, WriteStatus::written);
        if (!model.count(id) || model[id].score != score) model[id] = {score, step};
    }
    auto ahead = [](const Reached& a, const std::string& a_id, const Reached& b, const std::string& b_id) {
        return a.score != b.score ? a.score < b.score : a.step != b.step ? a.step < b.step : a_id < b_id;
    };
    std::size_t with_points = 0;
    for (const auto& [id, reached] : model) {
        std::int64_t before = 0;
        for (const auto& [other, other_reached] : model) before += ahead(other_reached, other, reached, id);
        ASSERT_EQ(store_->find("Vorla", id)->rank, before + 1) << id;
        with_points += reached.score < 0;
    }
    // Records with no points have a rank but are not on the top.
    auto first = store_->first_by_score("Vorla", 100);
    ASSERT_EQ(first.size(), with_points);
    for (const auto& r : first) {
        EXPECT_LT(r.score, 0);
        EXPECT_EQ(store_->find("Vorla", r.id)->rank, r.rank);
    }
    EXPECT_EQ(store_->first_by_score("Vorla", 7).size(), 7u);
}

// The top 100 is kept ready in Redis and rebuilt by the writes that change it: records
// entering, leaving and moving inside it, and renamed while in it, all show at once.
TEST_P(Stores, TheTopFollowsWritesThatEnterLeaveMoveInsideAndRenameIt) {
    struct Kept {
        std::int64_t score;
        int reached; // the save that set the score
        std::optional<std::string> name;
    };
    std::map<std::string, Kept> model;
    std::vector<std::string> ids;
    for (int i = 0; i < 150; ++i) ids.push_back(new_id());
    int saves = 0;
    auto save = [&](const std::string& id, std::int64_t score, const std::optional<std::string>& name = std::nullopt) {
        ASSERT_EQ(store_->write({"Vorla", id, name, score, token_of(id)}).status, WriteStatus::written);
        if (!model.count(id) || model[id].score != score) model[id].reached = saves;
        model[id].score = score;
        if (name) model[id].name = name;
        ++saves;
    };
    auto expect_top = [&](const char* step) {
        std::vector<std::pair<std::pair<std::int64_t, int>, std::string>> ranked;
        for (const auto& [id, kept] : model)
            if (kept.score < 0) ranked.push_back({{kept.score, kept.reached}, id});
        std::sort(ranked.begin(), ranked.end());
        std::vector<std::pair<std::int64_t, std::string>> order;
        for (const auto& [key, id] : ranked) order.emplace_back(key.first, id);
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
    save(ids[0], 0); // from first place to no points: off the top
    expect_top("left");
    save(ids[1], -490); // ties with three reached earlier: behind them, though its id sorts first
    expect_top("tied later");
    save(ids[49], -485); // inside the top, a few places up
    expect_top("moved inside");
    save(ids[49], -485, "Ann \"quoted\", 名前");
    expect_top("renamed");
    save(ids[1], -490, ""); // an empty name is a name; the same score keeps its time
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
        // One with a replay, so the list says both.
        const auto replay = i == 1 ? std::optional<std::string>("QUFB") : std::nullopt;
        ASSERT_EQ(store_
                      ->write({"Vorla", ids.back(), names[i], -static_cast<std::int64_t>(i % 3), token_of(ids.back()),
                               replay})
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

// The board's list says which records have a replay a player can watch: kept, and ranked
// within the watchable bound, exactly those whose replay read gives one. Redis's reads that
// do not wait say the same.
TEST_P(Stores, TheListSaysWhichRecordsHaveAReplayToWatch) {
    auto write = [&](const std::string& id, std::int64_t score, std::optional<std::string> replay) {
        ASSERT_EQ(store_->write({"Vorla", id, std::nullopt, score, token_of(id), std::move(replay)}).status,
                  WriteStatus::written);
    };
    const auto ann = new_id(), bob = new_id(), cid = new_id();
    write(ann, -50, "QUFB");
    write(bob, -40, std::nullopt);
    write(cid, -30, "QUFB");
    write(cid, -35, std::nullopt); // a new score without its replay
    std::vector<std::string> better;
    for (std::int64_t i = 0; i < rules::watchable_rank - 1; ++i) {
        better.push_back(new_id());
        write(better.back(), -100 - i, i % 2 ? std::optional<std::string>("Q0ND") : std::nullopt);
    }
    // Ann is the last watchable line; one better record more pushes her past it.
    auto expect_list = [&](const char* when) {
        SCOPED_TRACE(when);
        auto check = [&](const std::vector<StoredRecord>& top) {
            ASSERT_EQ(top.size(), better.size() + 3);
            for (const auto& record : top)
                EXPECT_EQ(record.has_replay, store_->replay("Vorla", record.id, rules::watchable_rank).has_value())
                    << "rank " << record.rank;
        };
        check(store_->first_by_score("Vorla", 100));
        if (auto* reads = store_->async_reads()) {
            std::promise<ReadOutcome> read;
            reads->first_by_score("Vorla", 100, [&](ReadOutcome outcome) { read.set_value(std::move(outcome)); });
            check(read.get_future().get().records);
        }
    };
    expect_list("Ann the last watchable line");
    EXPECT_TRUE(store_->first_by_score("Vorla", 100)[std::size_t(rules::watchable_rank - 1)].has_replay);
    for (const auto& id : {bob, cid}) EXPECT_FALSE(store_->replay("Vorla", id, 100)) << "none kept";
    better.push_back(new_id());
    write(better.back(), -99, std::nullopt);
    expect_list("Ann past it");
    EXPECT_EQ(store_->replay("Vorla", ann, rules::kept_replays), "QUFB") << "still kept, not watchable";
    EXPECT_FALSE(store_->first_by_score("Vorla", 100)[std::size_t(rules::watchable_rank)].has_replay);

    // In the list's text; a record's own read does not say.
    TreeService tree(*store_);
    const auto list = tree.read_text("Vorla/Users", ChildQuery{"Score", 100}).text;
    EXPECT_NE(list.find("\"" + better[38] + "\":{\"Score\":-138,\"Rank\":1,\"HasReplay\":false}"), std::string::npos)
        << list;
    EXPECT_NE(list.find("\"" + better[37] + "\":{\"Score\":-137,\"Rank\":2,\"HasReplay\":true}"), std::string::npos);
    EXPECT_EQ(tree.read_text("Vorla/Users/" + better[37], std::nullopt).text, R"({"Score":-137,"Rank":2})");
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
    // The id is new, but token_a already has a record in this game, so a better score under
    // another id is refused.
    EXPECT_EQ(store_->write(score_write(new_id(), -50, token_a)).status, WriteStatus::has_record);
    // The earlier write with token_b was refused and left no record, so the missing score is the
    // only reason to refuse this one.
    EXPECT_EQ(store_->write(RecordWrite{"Vorla", new_id(), "Bob", std::nullopt, token_b}).status,
              WriteStatus::needs_score);
    // One record per game: the same install may keep one in another game.
    EXPECT_EQ(store_->write(RecordWrite{"Other", new_id(), "Ann", -1, token_a}).status, WriteStatus::written);
    // The refused writes must leave no trace: the score is still -5 and no second record has
    // appeared.
    EXPECT_EQ(store_->find("Vorla", id)->score, -5);
    EXPECT_EQ(store_->first_by_score("Vorla", 40).size(), 1u);
}

// A replay belongs to the score it was sent with, and only the top of a board keeps one.
TEST_P(Stores, KeepsTheReplayOfAScoreForTheTopOnly) {
    auto with_replay = [&](const std::string& id, std::int64_t score, std::optional<std::string> replay) {
        return store_->write({"Vorla", id, std::nullopt, score, token_of(id), std::move(replay)}).status;
    };
    auto ann = new_id(), bob = new_id();
    ASSERT_EQ(with_replay(ann, -50, "QUFB"), WriteStatus::written);
    ASSERT_EQ(with_replay(bob, -40, std::nullopt), WriteStatus::written);
    EXPECT_EQ(store_->replay("Vorla", ann, 40), "QUFB");
    EXPECT_EQ(store_->replay("Vorla", bob, 40), std::nullopt) << "a record saved without one";
    EXPECT_EQ(store_->replay("Vorla", ann, 1), "QUFB");
    EXPECT_EQ(store_->replay("Vorla", bob, 1), std::nullopt) << "ranked past the bound asked for";
    EXPECT_EQ(store_->replay("Other", ann, 40), std::nullopt);
    ASSERT_EQ(store_->write({"Vorla", ann, "Ann", std::nullopt, token_of(ann)}).status, WriteStatus::written);
    EXPECT_EQ(store_->replay("Vorla", ann, 40), "QUFB") << "a rename keeps it";
    ASSERT_EQ(with_replay(ann, -50, std::nullopt), WriteStatus::written);
    EXPECT_EQ(store_->replay("Vorla", ann, 40), "QUFB") << "the same score again keeps it";
    ASSERT_EQ(with_replay(ann, -60, std::nullopt), WriteStatus::written);
    EXPECT_EQ(store_->replay("Vorla", ann, 40), std::nullopt) << "a new score without one drops it";
    ASSERT_EQ(with_replay(ann, -70, "QkJC"), WriteStatus::written);
    EXPECT_EQ(store_->replay("Vorla", ann, 40), "QkJC");

    // Fill the kept top with better records that carry replays: Ann is pushed out of it, and
    // hers goes, while the last one in keeps its own.
    std::vector<std::string> better;
    for (std::int64_t i = 0; i < rules::kept_replays; ++i) {
        better.push_back(new_id());
        ASSERT_EQ(with_replay(better.back(), -100 - i, "Q0ND"), WriteStatus::written);
    }
    EXPECT_EQ(store_->find("Vorla", ann)->rank, rules::kept_replays + 1);
    EXPECT_EQ(store_->replay("Vorla", ann, rules::kept_replays + 1), std::nullopt);
    EXPECT_EQ(store_->replay("Vorla", better.front(), rules::kept_replays), "Q0ND");
    // Reads of the board and of a record never carry it.
    auto top = store_->first_by_score("Vorla", 100);
    ASSERT_FALSE(top.empty());
    TreeService tree(*store_);
    auto record = tree.read_text("Vorla/Users/" + better.back(), std::nullopt);
    EXPECT_EQ(record.text.find("Replay"), std::string::npos) << record.text;
    auto list = tree.read_text("Vorla/Users", ChildQuery{"Score", 100});
    EXPECT_EQ(list.text.find("Q0ND"), std::string::npos);
    EXPECT_EQ(tree.read_text("Vorla/Users/" + better.back() + "/Replay", std::nullopt).text, "\"Q0ND\"");
    EXPECT_EQ(tree.read_text("Vorla/Users/" + ann + "/Replay", std::nullopt).text, "null");
}

// The last argument gives the cases readable suffixes in place of 0 and 1. GoogleTest requires
// such names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(BothStores, Stores, testing::Values(Kind::sqlite, Kind::redis),
                         [](const auto& info) { return info.param == Kind::sqlite ? "Sqlite" : "Redis"; });

class Store : public testing::Test {
protected:
    std::string new_id() { return ids_.next(); }
    test::TempDir dir_;
    // Initialized from dir_, so it has to stay declared after it.
    std::filesystem::path file_ = dir_ / "leaderboard.db";
    platform::database::PushIdGenerator ids_;
};

TEST_F(Store, ABatchIsAppliedWholeOrNotAtAll) {
    SqliteStore store(file_);
    auto owned = new_id();
    ASSERT_EQ(store.write(score_write(owned, -1, token_b)).status, WriteStatus::written);
    std::vector<RecordWrite> batch;
    for (int i = 0; i < 30; ++i) batch.push_back(score_write(new_id(), -i - 1));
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
    // Both are opened after the first store has closed, so the record can only come from the file.
    // The reader looks the record up once before the writer adds another, so ranks it may hold
    // from that lookup would be out of date.
    SqliteStore reader(file_), writer(file_);
    auto r = reader.find("Vorla", id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "Ann");
    EXPECT_EQ(r->score, -57);
    EXPECT_EQ(r->rank, 1);
    ASSERT_EQ(writer.write(score_write(later, -60, token_b)).status, WriteStatus::written);
    EXPECT_EQ(reader.find("Vorla", id)->rank, 2) << "the reader's ranks follow the other connection";
    // Ownership follows the other connection too: the reader knows that token_b owns the record
    // the writer made, and that token_b already has one in this game.
    EXPECT_EQ(reader.write(score_write(later, -1, token_a)).status, WriteStatus::not_owner);
    EXPECT_EQ(reader.write(score_write(new_id(), -1, token_b)).status, WriteStatus::has_record);
}

// A file made before replays and reaching times were kept opens, its records keep their old
// order (ties by id), and a later tie goes behind them all.
TEST_F(Store, AFileFromBeforeTiesWentByTimeKeepsItsOrder) {
    auto first = new_id(), second = new_id(), zero = new_id();
    {
        SQLite::Database db(file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(R"sql(
CREATE TABLE records (
    app TEXT NOT NULL,
    id TEXT NOT NULL CHECK (length(id) = 20),
    name TEXT,
    score INTEGER NOT NULL CHECK (typeof(score) = 'integer' AND score BETWEEN -2147483648 AND 0),
    token_hash BLOB NOT NULL CHECK (length(token_hash) = 32),
    PRIMARY KEY (app, id)
) WITHOUT ROWID;
CREATE INDEX records_by_score ON records (app, score, id);
CREATE INDEX records_by_owner ON records (app, token_hash);
)sql");
        SQLite::Statement insert(db, "INSERT INTO records VALUES ('Vorla', ?, 'Old', ?, zeroblob(32))");
        for (auto [id, score] : {std::pair{second, -7}, std::pair{first, -7}, std::pair{zero, 0}}) {
            insert.bind(1, id);
            insert.bind(2, score);
            insert.exec();
            insert.reset();
        }
    }
    SqliteStore store(file_);
    auto late = new_id(); // sorts after both by id, so only its time can put it last
    ASSERT_EQ(store.write(score_write(late, -7)).status, WriteStatus::written);
    auto top = store.first_by_score("Vorla", 40);
    ASSERT_EQ(top.size(), 3u) << "the record with no points is not on the top";
    EXPECT_EQ(top[0].id, first);
    EXPECT_EQ(top[1].id, second);
    EXPECT_EQ(top[2].id, late);
    EXPECT_EQ(store.find("Vorla", zero)->rank, 4);
    ASSERT_EQ(store.write(score_write(first, -7, std::string(64, 'x'))).status, WriteStatus::not_owner);
}

TEST_F(Store, KeepsOnlyAHashOfTheToken) {
    {
        SqliteStore store(file_);
        ASSERT_EQ(store.write(score_write(new_id(), -1, token_a)).status, WriteStatus::written);
    }
    SQLite::Database db(file_.string());
    // Reads the file without the store and takes every column, so a column added later is checked
    // as well.
    SQLite::Statement rows(db, "SELECT * FROM records");
    while (rows.executeStep())
        for (int c = 0; c < rows.getColumnCount(); ++c) {
            auto column = rows.getColumn(c);
            // The length is passed explicitly because a blob may contain zero bytes, which would
            // otherwise end the string early.
            std::string bytes(static_cast<const char*>(column.getBlob()), static_cast<std::size_t>(column.getBytes()));
            EXPECT_EQ(bytes.find(token_a), std::string::npos) << "column " << c;
        }
}

TEST_F(Store, AFileThatCannotBeOpenedIsAStoreError) {
    // A folder exists at the path, so SQLite cannot open it as a database, and the error must come
    // from the constructor and not from a later call.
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
    // Without a port or database in the URL, 6379 and 0 are used.
    auto plain = parse_redis_url("redis://cache", problem);
    ASSERT_TRUE(plain) << problem;
    EXPECT_EQ(plain->port, 6379);
    EXPECT_EQ(plain->db, 0);
    // In the unix form the path names the socket, so the database number comes from the query
    // instead.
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
        // Cleared for each case so that a message left from the one before cannot satisfy the
        // check.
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
    // With the server gone, a write reports the failure in its status and detail, while the reads
    // throw, having no status to return.
    auto refused = store.write(score_write(id, -6));
    EXPECT_EQ(refused.status, WriteStatus::unavailable);
    EXPECT_NE(refused.detail.find("cannot be reached"), std::string::npos) << refused.detail;
    EXPECT_THROW(store.find("Vorla", id), StoreUnavailable);
    EXPECT_THROW(store.first_by_score("Vorla", 40), StoreUnavailable);
    redis.start(); // nothing kept: no append-only file in this one
    // An empty answer instead of an exception shows that the same store object has connected again
    // by itself. The record is gone because the restarted server kept nothing.
    EXPECT_FALSE(store.find("Vorla", id));
    EXPECT_EQ(store.write(score_write(id, -7)).status, WriteStatus::written);
    EXPECT_EQ(store.find("Vorla", id)->score, -7);
}

// Once Redis has left a call unanswered for the whole timeout, the calls that follow within
// the next timeout fail at once (so a request queued behind a waiting one does not wait for
// both), the reads that do not wait too; after that window calls reach Redis again.
TEST(RedisStore, AfterASilentRedisTheNextCallsFailAtOnceUntilItAnswers) {
    VORLA_SKIP_WITHOUT_REDIS();
    test::RedisServer redis({.unix_socket = true});
    RedisStore store(redis.url(), std::chrono::milliseconds(400));
    platform::database::PushIdGenerator ids;
    auto id = ids.next();
    ASSERT_EQ(store.write(score_write(id, -5)).status, WriteStatus::written);
    redis.freeze();
    auto waited = store.write(score_write(id, -6));
    EXPECT_EQ(waited.status, WriteStatus::unavailable);
    EXPECT_EQ(waited.detail.find("a moment ago"), std::string::npos) << waited.detail;
    auto at_once = store.write(score_write(id, -6));
    EXPECT_EQ(at_once.status, WriteStatus::unavailable);
    EXPECT_NE(at_once.detail.find("a moment ago"), std::string::npos) << at_once.detail;
    std::promise<ReadOutcome> read;
    store.async_reads()->find("Vorla", id, [&](ReadOutcome outcome) { read.set_value(std::move(outcome)); });
    auto outcome = read.get_future().get();
    EXPECT_EQ(outcome.status, ReadOutcome::Status::unavailable);
    EXPECT_NE(outcome.detail.find("a moment ago"), std::string::npos) << outcome.detail;
    redis.thaw();
    std::this_thread::sleep_for(std::chrono::milliseconds(450)); // the window is over
    EXPECT_EQ(store.find("Vorla", id)->score, -5) << "a write that timed out ran past its deadline and made nothing";
    EXPECT_EQ(store.write(score_write(id, -7)).status, WriteStatus::written);
    EXPECT_EQ(store.find("Vorla", id)->score, -7);
}

WriteResult write_later(RedisStore& store, RecordWrite write) {
    std::promise<WriteResult> result;
    store.async_reads()->write(std::move(write), [&](WriteResult r) { result.set_value(std::move(r)); });
    return result.get_future().get();
}

// Writes that do not wait answer as the blocking ones do: the owner check, a read sent
// right after one sees it, a script Redis has forgotten is sent again, and a Redis that is
// gone makes them unavailable.
TEST(RedisStore, WritesThatDoNotWaitKeepTheRulesAndTheirOrderWithReads) {
    VORLA_SKIP_WITHOUT_REDIS();
    test::RedisServer redis({.unix_socket = true});
    RedisStore store(redis.url(), std::chrono::milliseconds(300));
    store.prepare();
    platform::database::PushIdGenerator ids;
    auto id = ids.next();
    auto made = write_later(store, {"Vorla", id, "Ann", -5, token_of(id)});
    EXPECT_EQ(made.status, WriteStatus::written);
    EXPECT_TRUE(made.created);
    EXPECT_EQ(write_later(store, score_write(id, -6, token_a)).status, WriteStatus::not_owner);
    std::promise<ReadOutcome> read;
    store.async_reads()->write(score_write(id, -8), [](const WriteResult&) {});
    store.async_reads()->find("Vorla", id, [&](ReadOutcome outcome) { read.set_value(std::move(outcome)); });
    auto outcome = read.get_future().get();
    ASSERT_EQ(outcome.records.size(), 1u);
    EXPECT_EQ(outcome.records[0].score, -8);
    EXPECT_EQ(outcome.records[0].name, "Ann");

    auto* raw = redisConnectUnix(redis.url().substr(7).c_str());
    ASSERT_TRUE(raw && !raw->err);
    freeReplyObject(redisCommand(raw, "SCRIPT FLUSH"));
    redisFree(raw);
    EXPECT_EQ(write_later(store, score_write(id, -9)).status, WriteStatus::written);
    EXPECT_EQ(store.find("Vorla", id)->score, -9);

    redis.stop();
    auto refused = write_later(store, score_write(id, -10));
    EXPECT_EQ(refused.status, WriteStatus::unavailable);
    EXPECT_NE(refused.detail.find("cannot be reached"), std::string::npos) << refused.detail;
}

// With several connections, each calling thread keeps to one: a read sent right after a
// write, without waiting for it, still sees it, while threads calling at once spread over
// the connections.
TEST(RedisStore, SeveralConnectionsKeepEachThreadsCallsInOrder) {
    VORLA_SKIP_WITHOUT_REDIS();
    test::RedisServer redis({.unix_socket = true});
    RedisStore store(redis.url(), std::chrono::milliseconds(2000), 3);
    store.prepare();
    platform::database::PushIdGenerator ids;
    constexpr int callers = 6, rounds = 40;
    std::vector<std::string> players, failures(callers);
    for (int t = 0; t < callers; ++t) {
        players.push_back(ids.next());
        ASSERT_EQ(store.write(score_write(players.back(), -1)).status, WriteStatus::written);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < callers; ++t)
        threads.emplace_back([&, t] {
            for (int k = 2; k < rounds && failures[t].empty(); ++k) {
                std::promise<ReadOutcome> read;
                store.async_reads()->write(score_write(players[t], -k), [](const WriteResult&) {});
                store.async_reads()->find("Vorla", players[t],
                                          [&](ReadOutcome outcome) { read.set_value(std::move(outcome)); });
                auto outcome = read.get_future().get();
                if (outcome.records.size() != 1 || outcome.records[0].score != -k)
                    failures[t] = fmt::format("round {}: {} records, score {}", k, outcome.records.size(),
                                              outcome.records.empty() ? 0 : outcome.records[0].score);
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < callers; ++t) EXPECT_EQ(failures[t], "") << "caller " << t;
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
        // Anything but an integer reply becomes -1, so a failed command cannot pass for a count of
        // 0 or 1.
        auto value = reply && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -1;
        freeReplyObject(reply);
        return value;
    };
    // DEL answers with the number of keys removed, so 1 proves that the writes had put the top
    // there.
    ASSERT_EQ(command("DEL vorla:{Vorla}:top:100"), 1) << "the top is kept under this key";
    auto top = store.first_by_score("Vorla", 40);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].id, first);
    EXPECT_EQ(top[0].name, "Ann");
    EXPECT_EQ(top[1].id, second);
    EXPECT_FALSE(top[1].name);
    // Only a read has happened since the key was deleted, so it was the read that put the top
    // back.
    EXPECT_EQ(command("EXISTS vorla:{Vorla}:top:100"), 1);
    redisFree(raw);
}

// A board written before scores kept their time (members were bare ids) is moved over when
// a store first connects: the old records keep their order, ties by id, a later tie goes
// behind them, and the kept top no longer lists the record with no points.
TEST(RedisStore, ABoardFromBeforeTiesWentByTimeIsMovedOverInItsOrder) {
    VORLA_SKIP_WITHOUT_REDIS();
    test::RedisServer redis({.unix_socket = true});
    platform::database::PushIdGenerator ids;
    auto first = ids.next(), second = ids.next(), zero = ids.next(), late = ids.next();
    auto* raw = redisConnectUnix(redis.url().substr(7).c_str());
    ASSERT_TRUE(raw && !raw->err);
    for (auto [id, score] : {std::pair{second, "-7"}, std::pair{first, "-7"}, std::pair{zero, "0"}}) {
        auto owner = hex_of_token(token_of(id));
        for (auto* reply : {redisCommand(raw, "HSET vorla:{Vorla}:record:%s owner %s score %s name Old", id.c_str(),
                                         owner.c_str(), score),
                            redisCommand(raw, "ZADD vorla:{Vorla}:scores %s %s", score, id.c_str()),
                            redisCommand(raw, "HSET vorla:{Vorla}:owners %s %s", owner.c_str(), id.c_str()),
                            redisCommand(raw, "HSET vorla:{Vorla}:names %s Old", id.c_str())})
            freeReplyObject(reply);
    }
    auto* stale = redisCommand(raw, "SET vorla:{Vorla}:top:100 %s", (zero + "\t0\tOld").c_str());
    freeReplyObject(stale);
    redisFree(raw);

    RedisStore store(redis.url());
    // The first call is a write that does not wait: the board is moved before it is made.
    ASSERT_EQ(write_later(store, score_write(late, -7)).status, WriteStatus::written);
    EXPECT_EQ(store.find("Vorla", first)->rank, 1);
    EXPECT_EQ(store.find("Vorla", second)->rank, 2);
    auto top = store.first_by_score("Vorla", 40);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].id, first);
    EXPECT_EQ(top[1].id, second);
    EXPECT_EQ(top[2].id, late);
    EXPECT_EQ(store.find("Vorla", zero)->rank, 4);
    EXPECT_EQ(store.write(score_write(first, -8)).status, WriteStatus::written) << "the owner still writes";
    EXPECT_EQ(store.write(score_write(first, -9, token_a)).status, WriteStatus::not_owner);
    EXPECT_EQ(store.find("Vorla", first)->rank, 1);
    // Another store over the same Redis finds the board moved and moves nothing twice.
    RedisStore again(redis.url());
    EXPECT_EQ(again.find("Vorla", second)->rank, 2);
    EXPECT_EQ(again.first_by_score("Vorla", 40).size(), 3u);
}

} // namespace
} // namespace vorla::test
