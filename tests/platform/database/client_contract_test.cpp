// The leaderboard's behaviour as the game relies on it, run against both clients: the
// embedded store on the device, and the REST client talking to a real server on loopback.
#include "snapshot_text.h"
#include "support/await.h"
#include "support/redis_server.h"
#include "support/temp_dir.h"

#include "leaderboard_store/redis_store.h"
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"
#include "server/leaderboard_server.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorla::test {
namespace {

using namespace platform::database;

// What a run is made of: the client on its own database file, the REST client with a server over
// SQLite, or the same server over Redis.
enum class Kind { embedded, rest, rest_over_redis };

// GoogleTest picks this up by its name to print the parameter in failure messages.
void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::embedded ? "embedded" : kind == Kind::rest ? "rest" : "rest over redis");
}

// One install of the game: its own settings file and database client.
struct Device {
    // Declared before client so that it outlives it, since the client is created with a reference
    // to these settings. Moving a Device keeps that reference good, because the store stays at its
    // address on the heap.
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<DatabaseClient> client;
    DatabaseReference root() const { return client->reference("Vorla/Users"); }
};

// Holds one backend that a test's devices share. A test makes a device per install, then writes
// with save and reads with record or top, which go through the shared queue and turn an unexpected
// read fault into a test failure.
class ClientContract : public testing::TestWithParam<Kind> {
protected:
    // Redis has to run before the backend starts, because start_backend picks the store by whether
    // redis_ is set and needs its URL.
    void SetUp() override {
        if (GetParam() == Kind::rest_over_redis) {
            VORLA_SKIP_WITHOUT_REDIS();
            redis_ = std::make_unique<RedisServer>();
        }
        start_backend();
    }

    // Port 0 asks the system for a free port, and start returns the one it got. The embedded
    // client needs no server, so port_ stays 0 there.
    void start_backend() {
        if (GetParam() == Kind::embedded) return;
        std::unique_ptr<leaderboard_store::RecordStore> store;
        if (redis_) store = std::make_unique<leaderboard_store::RedisStore>(redis_->url());
        else store = std::make_unique<leaderboard_store::SqliteStore>(dir_ / "server.db");
        server_ = std::make_unique<server::LeaderboardServer>(std::move(store), log_);
        port_ = server_->start("127.0.0.1", 0);
    }

    // The old server goes first so that it lets go of server.db before the new one opens it. Redis
    // itself keeps running. The port may change, so devices made earlier must be made again. For
    // the embedded client this does nothing, and reopening the device is the restart.
    void restart_backend() {
        server_.reset();
        start_backend();
    }

    // Embedded devices share one device.db, so two installs see the same leaderboard as they would
    // on a server. The settings file goes by name: the same name again is the same install with
    // its token, another name is another install.
    Device device(const std::string& name) {
        DatabaseConfig config;
        config.embedded_file = dir_ / "device.db";
        if (GetParam() != Kind::embedded) config.url = "http://127.0.0.1:" + std::to_string(port_);
        Device d{platform::open_sqlite_settings(dir_ / (name + ".settings"), log_), nullptr};
        d.client = make_database_client(config, queue_, *d.settings, log_);
        return d;
    }

    // Name and score go in one update, with keys relative to the users' root, such as
    // "<id>/Score".
    WriteOutcome save(const Device& d, const std::string& id, const std::string& name, std::int64_t score) {
        return await_write(queue_, d.root(), {{id + "/Name", name}, {id + "/Score", score}});
    }

    Snapshot record(const Device& d, const std::string& id) {
        auto read = await_read(queue_, d.root().child(id));
        // The message is evaluated only when the check fails, so an absent fault is not
        // dereferenced. An absent record is no fault; its snapshot just does not exist.
        EXPECT_FALSE(read.fault) << read.fault->message;
        return read.snapshot;
    }

    Snapshot top(const Device& d, std::int64_t count = 40) {
        auto read = await_top(queue_, d.root(), count);
        EXPECT_FALSE(read.fault) << read.fault->message;
        return read.snapshot;
    }

    // Destroyed in reverse order: the server stops first, then Redis, and the folder with their
    // files goes last.
    TempDir dir_;
    platform::MainThreadQueue queue_;
    platform::NullLog log_;
    std::unique_ptr<RedisServer> redis_;
    std::unique_ptr<server::LeaderboardServer> server_;
    int port_ = 0;
};

// std::get throws if the value is not an integer, so this checks the kind as well as the number.
std::int64_t int_of(const Snapshot& s) { return std::get<std::int64_t>(s.value()); }

TEST_P(ClientContract, PushWritesNothingAndTheFirstSaveCreatesARankedRecord) {
    auto a = device("a");
    // push picks a key on the client without storing a record, which the empty reads below
    // confirm. The install's token is already in the settings by then, before the first save.
    auto id = a.root().push().key();
    EXPECT_EQ(id.size(), 20u);
    EXPECT_EQ(a.settings->get_string("usertoken").size(), 64u);
    EXPECT_FALSE(record(a, id).exists());
    EXPECT_TRUE(top(a).children().empty());

    auto saved = save(a, id, "G-12345", 0);
    ASSERT_FALSE(saved.fault) << saved.fault->message;
    auto r = record(a, id);
    EXPECT_EQ(r.key(), id);
    EXPECT_EQ(to_text(r.child("Name").value()), "G-12345");
    EXPECT_EQ(to_text(r.child("Score").value()), "0");
    EXPECT_EQ(to_text(r.child("Rank").value()), "1");
}

// Ties go to the record that reached the score first, not to the lower key.
TEST_P(ClientContract, FortyOneRecordsListTheBestFortyBestFirstWithTiesToTheFirstThere) {
    auto a = device("a");
    std::vector<std::pair<std::int64_t, int>> order; // score, save
    std::vector<std::string> ids;
    for (int i = 0; i < 41; ++i) ids.push_back(a.root().push().key());
    for (int i = 0; i < 41; ++i) {
        // An install may own one record, so with the old token still in place the second save
        // would be refused.
        a.settings->set_string(install_token_key, ""); // each record from an install of its own
        // The score repeats every 13 saves: saves 0, 13, 26 and 39 all get -1, while 11, 24 and 37
        // get the best score, -13.
        std::int64_t score = -((i * 7) % 13) - 1;      // many ties
        ASSERT_FALSE(save(a, ids[40 - i], "P" + std::to_string(i), score).fault); // later keys first
        order.emplace_back(score, i);
    }
    // Pairs sort by score and then by save number, which is the order wanted: lowest score first,
    // ties to the earlier save.
    std::sort(order.begin(), order.end());
    std::vector<std::pair<std::int64_t, std::string>> expected;
    for (auto [score, i] : order) expected.emplace_back(score, ids[40 - i]);
    // Drops the 41st, which is save 39: it has the worst score, -1, and was the last of the four
    // to reach it.
    expected.pop_back();

    auto list = top(a);
    ASSERT_EQ(list.children().size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        const auto& c = list.children()[i];
        EXPECT_EQ(c.key(), expected[i].second) << "position " << i;
        EXPECT_EQ(int_of(c.child("Score")), expected[i].first);
        EXPECT_EQ(int_of(c.child("Rank")), static_cast<std::int64_t>(i + 1));
    }
    // A record's own read ranks it where the list places it.
    EXPECT_EQ(int_of(record(a, expected[17].second).child("Rank")), 18);
    EXPECT_EQ(top(a, 3).children().size(), 3u);
}

TEST_P(ClientContract, ARecordWithoutNameHasNoNameChild) {
    auto a = device("a");
    auto id = a.root().push().key();
    // A score alone is enough to create a record; a name alone is not, as the refused writes
    // further down show.
    ASSERT_FALSE(await_write(queue_, a.root(), {{id + "/Score", std::int64_t{-57}}}).fault);
    auto listed = top(a).children().at(0);
    EXPECT_FALSE(listed.has_child("Name"));
    // A missing child still gives a value, whose text is empty, so has_child is the way to tell
    // that there is no name.
    EXPECT_EQ(to_text(listed.child("Name").value()), "");
    EXPECT_EQ(to_text(listed.child("Score").value()), "-57");
    EXPECT_FALSE(record(a, id).has_child("Name"));
}

TEST_P(ClientContract, RankFollowsEverySave) {
    auto a = device("a"), b = device("b");
    auto ida = a.root().push().key(), idb = b.root().push().key();
    // Lower scores rank higher: -20 takes rank 1 and -10 rank 2.
    ASSERT_FALSE(save(a, ida, "A", -10).fault);
    ASSERT_FALSE(save(b, idb, "B", -20).fault);
    EXPECT_EQ(int_of(record(a, ida).child("Rank")), 2);
    EXPECT_EQ(int_of(record(b, idb).child("Rank")), 1);

    // -30 now beats -20, so the two records swap ranks without a write to the other one.
    ASSERT_FALSE(save(a, ida, "A", -30).fault);
    EXPECT_EQ(int_of(record(a, ida).child("Rank")), 1);
    EXPECT_EQ(int_of(record(b, idb).child("Rank")), 2);

    ASSERT_FALSE(save(b, idb, "B", -30).fault); // a tie goes to the one there first
    EXPECT_EQ(int_of(record(a, ida).child("Rank")), 1);
    EXPECT_EQ(int_of(record(b, idb).child("Rank")), 2);
    // Were the time of reaching the score renewed here, A would fall behind B, which reached -30
    // after it.
    ASSERT_FALSE(save(a, ida, "A again", -30).fault); // the same score again keeps its place
    EXPECT_EQ(int_of(record(a, ida).child("Rank")), 1);
}

TEST_P(ClientContract, AnUpdateWritesOnlyTheListedLeaves) {
    auto a = device("a");
    auto id = a.root().push().key();
    ASSERT_FALSE(save(a, id, "Ann", -57).fault);
    // Sends the name alone; score and rank must come back unchanged.
    ASSERT_FALSE(await_write(queue_, a.root(), {{id + "/Name", std::string("Ann, the 2nd")}}).fault);
    auto r = record(a, id);
    EXPECT_EQ(to_text(r.child("Name").value()), "Ann, the 2nd");
    EXPECT_EQ(int_of(r.child("Score")), -57);
    EXPECT_EQ(int_of(r.child("Rank")), 1);
    // The same leaves written from the record's own reference.
    ASSERT_FALSE(await_write(queue_, a.root().child(id), {{"Score", std::int64_t{-60}}}).fault);
    EXPECT_EQ(int_of(record(a, id).child("Score")), -60);
}

TEST_P(ClientContract, AnotherInstallCannotOverwriteARecord) {
    auto a = device("a"), b = device("b");
    auto id = a.root().push().key();
    b.root().push();
    ASSERT_FALSE(save(a, id, "Ann", -5).fault);
    // -999 would take first place if it got through, so the reads below would show even a partly
    // applied write.
    auto stolen = save(b, id, "Mallory", -999);
    ASSERT_TRUE(stolen.fault);
    EXPECT_NE(stolen.fault->message.find("another install"), std::string::npos) << stolen.fault->message;
    auto r = record(a, id);
    EXPECT_EQ(to_text(r.child("Name").value()), "Ann");
    EXPECT_EQ(int_of(r.child("Score")), -5);
}

TEST_P(ClientContract, AnInstallOwnsOneRecord) {
    auto a = device("a");
    // An install can push as many keys as it likes; the limit applies when a second one is first
    // written.
    auto id = a.root().push().key(), second = a.root().push().key();
    ASSERT_FALSE(save(a, id, "Ann", -5).fault);
    auto another = save(a, second, "Ann's friend", -999);
    ASSERT_TRUE(another.fault);
    EXPECT_NE(another.fault->message.find("already has a record"), std::string::npos) << another.fault->message;
    // The refused save must not leave a second record behind.
    EXPECT_EQ(top(a).children().size(), 1u);
    EXPECT_FALSE(save(a, id, "Ann", -6).fault) << "its own record stays writable";
}

// One update that must be refused. values builds the leaves from the record's id, which is known
// only at run time; fault_says is a piece of the expected message; path is set just for the cases
// that are about the path.
struct BadWrite {
    const char* what;
    std::function<ChildValues(const std::string& id)> values;
    const char* fault_says;
    const char* path = "Vorla/Users";
};

TEST_P(ClientContract, BadWritesAreRefusedAndChangeNothing) {
    auto a = device("a");
    // other is pushed but not written, so the cases that use it aim at a record that does not
    // exist, and the last check proves that none of them created it.
    auto id = a.root().push().key(), other = a.root().push().key();
    ASSERT_FALSE(save(a, id, "Ann", -5).fault);
    // The limits are tried one step outside: 1 is just above the highest score 0, -2147483649 just
    // below the lowest, and 65 bytes one more than a name may have. \xC3\x28 is the first byte of
    // a two-byte character followed by an ordinary "(".
    const std::vector<BadWrite> cases = {
        {"score as text",
         [](auto& i) {
             return ChildValues{{i + "/Score", std::string("-57")}};
         },
         "integer"},
        {"real score",
         [](auto& i) {
             return ChildValues{{i + "/Score", -1.5}};
         },
         "integer"},
        {"boolean score",
         [](auto& i) {
             return ChildValues{{i + "/Score", true}};
         },
         "integer"},
        {"null score",
         [](auto& i) {
             return ChildValues{{i + "/Score", Value{}}};
         },
         "integer"},
        {"positive score",
         [](auto& i) {
             return ChildValues{{i + "/Score", std::int64_t{1}}};
         },
         "-2147483648 to 0"},
        {"score below range",
         [](auto& i) {
             return ChildValues{{i + "/Score", std::int64_t{-2147483649LL}}};
         },
         "-2147483648 to 0"},
        {"name as number",
         [](auto& i) {
             return ChildValues{{i + "/Name", std::int64_t{42}}};
         },
         "string"},
        {"name of 65 bytes",
         [](auto& i) {
             return ChildValues{{i + "/Name", std::string(65, 'x')}};
         },
         "64"},
        {"name with a line break",
         [](auto& i) {
             return ChildValues{{i + "/Name", std::string("a\nb")}};
         },
         "control"},
        {"name not UTF-8",
         [](auto& i) {
             return ChildValues{{i + "/Name", std::string("\xC3\x28")}};
         },
         "UTF-8"},
        {"rank written",
         [](auto& i) {
             return ChildValues{{i + "/Rank", std::int64_t{1}}};
         },
         "\"Rank\""},
        {"two records",
         [&](auto& i) {
             return ChildValues{{i + "/Name", std::string("x")}, {other + "/Score", std::int64_t{0}}};
         },
         "one record"},
        {"not a player id",
         [](auto&) {
             return ChildValues{{"../x/Name", std::string("x")}};
         },
         "player id"},
        {"whole record",
         [](auto& i) {
             return ChildValues{{i, std::string("x")}};
         },
         "each key"},
        {"empty update", [](auto&) { return ChildValues{}; }, "empty"},
        {"new record without score",
         [&](auto&) {
             return ChildValues{{other + "/Name", std::string("x")}};
         },
         "needs a \"Score\""},
        {"path trick",
         [](auto& i) {
             return ChildValues{{i + "/Name", std::string("x")}};
         },
         "path segments", "Vorla/../Users"},
        {"unknown path",
         [](auto& i) {
             return ChildValues{{i + "/Name", std::string("x")}};
         },
         "nothing is stored", "Vorla/Scores"},
    };
    // The board as text, taken once before the loop. Comparing it again at the end covers every
    // case, including a write that reported a fault but still changed something.
    auto before = snapshot_text(top(a, 100));
    for (const auto& c : cases) {
        auto outcome = await_write(queue_, a.client->reference(c.path), c.values(id));
        // Has to be an ASSERT, since the next line reads the fault's message.
        ASSERT_TRUE(outcome.fault) << c.what;
        EXPECT_NE(outcome.fault->message.find(c.fault_says), std::string::npos)
            << c.what << ": " << outcome.fault->message;
    }
    EXPECT_EQ(snapshot_text(top(a, 100)), before);
    EXPECT_FALSE(record(a, other).exists());
}

TEST_P(ClientContract, QueriesOutsideTheRulesFault) {
    auto a = device("a");
    struct Case {
        std::int64_t limit;
        const char* child;
        const char* fault_says;
    };
    // 0 and 101 lie just outside the allowed 1 to 100, and the query after the loop shows that 100
    // itself is accepted. The last case has a valid limit but orders by "Name", where only "Score"
    // will do.
    for (const auto& c :
         {Case{101, "Score", "1 to 100"}, Case{0, "Score", "1 to 100"}, Case{40, "Name", "\"Score\""}}) {
        auto read = await_top(queue_, a.root(), c.limit, c.child);
        ASSERT_TRUE(read.fault) << c.limit << " " << c.child;
        EXPECT_NE(read.fault->message.find(c.fault_says), std::string::npos) << read.fault->message;
    }
    EXPECT_FALSE(await_top(queue_, a.root(), 100).fault);
}

TEST_P(ClientContract, RecordsAndOwnershipSurviveARestart) {
    std::string id;
    {
        // The inner scope closes this device's client and settings before the restart, so that the
        // second device("a") starts from what is on disk.
        auto a = device("a");
        id = a.root().push().key();
        ASSERT_FALSE(save(a, id, "Ann", -57).fault);
    }
    restart_backend();
    // Made after the restart because the server may listen on a new port. "a" finds its token in
    // its old settings file; "b" is a new install.
    auto a = device("a"), b = device("b");
    auto r = record(a, id);
    EXPECT_EQ(to_text(r.child("Name").value()), "Ann");
    EXPECT_EQ(int_of(r.child("Score")), -57);
    EXPECT_FALSE(save(a, id, "Ann", -58).fault); // the token came back from the settings
    // The refusal shows that the record's owner was stored with the data and not just remembered
    // by the running server.
    EXPECT_TRUE(save(b, id, "Bob", -59).fault);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, ClientContract, testing::Values(Kind::embedded, Kind::rest, Kind::rest_over_redis),
                         [](const auto& info) {
                             // Test names may not contain spaces, so the wording of PrintTo cannot
                             // be reused here.
                             return info.param == Kind::embedded ? "Embedded"
                                    : info.param == Kind::rest   ? "Rest"
                                                                 : "RestOverRedis";
                         });

} // namespace
} // namespace vorla::test
