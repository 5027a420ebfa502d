// Several servers over one real Redis: racing writes, reads right after another server's
// write, Redis killed in a write stream, and Redis down then back.
#include "raw_connection.h"
#include "support/redis_server.h"

#include "leaderboard_store/redis_store.h"
#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <thread>

namespace vorla::test {
using namespace vorla::server;
namespace {

// Runs one or more LeaderboardServer instances in this process over a Redis that the tests stop,
// kill, freeze and start again, and checks what clients get meanwhile. The fixture's start() comes
// first: it brings up Redis, then a store and a server for each instance, whose ports client()
// looks up by index. save() and record() go through httplib; pipelined or abandoned requests go
// through RawConnection. The log class here keeps its lines behind a mutex, since server threads
// may write while a test reads, and hands out a copy so that no reader looks into a vector that is
// still growing.
class LinesLog final : public platform::Log {
public:
    void write(std::string_view line) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Zero padding keeps the ids at 20 characters and in the order of n: id_of(1) is
// -Nz00000000000000001.
std::string id_of(int n) { return fmt::format("-Nz{:017d}", n); }
// Fills up with 'a' on the left to 64 characters, so "ann" becomes 61 a's and then "ann". Names
// that differ only in leading a's would give the same token.
std::string token_of(const std::string& who) { return fmt::format("{:a>64}", who); }

class OverRedis : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so start() is not reached without a Redis.
    void SetUp() override { VORLA_SKIP_WITHOUT_REDIS(); }

    void start(int instances, test::RedisServer::Options redis_options = {false, false},
               std::size_t max_connections = 10000) {
        // Redis comes first because each store below is given its URL.
        redis_ = std::make_unique<test::RedisServer>(redis_options);
        ServerOptions options;
        options.http.max_connections = max_connections;
        // All requests come from one address, and one test alone makes some 300 new records, so
        // the rates are turned off.
        options.address_requests_per_second = 0;
        options.token_writes_per_minute = 0;
        options.address_new_records_per_minute = 0;
        for (int i = 0; i < instances; ++i) {
            // As the program runs it: a pipelined connection for each event loop.
            auto store = std::make_unique<leaderboard_store::RedisStore>(redis_->url(), std::chrono::milliseconds(500),
                                                                         options.http.threads);
            servers_.push_back(std::make_unique<LeaderboardServer>(std::move(store), log_, options));
            // Pushed in step with servers_, so that ports_[i] is the port of servers_[i].
            ports_.push_back(servers_.back()->start("127.0.0.1", 0));
        }
    }

    httplib::Client client(int instance) {
        httplib::Client c("127.0.0.1", ports_[static_cast<std::size_t>(instance)]);
        c.set_url_encode(false);
        c.set_read_timeout(std::chrono::seconds(3));
        return c;
    }

    // Leaves the Replay field out when `replay` is empty. The name goes into the JSON unescaped,
    // so it must hold no quotes or backslashes. Returns -1 when there was no answer.
    int save(httplib::Client& c, const std::string& id, const std::string& name, std::int64_t score,
             const std::string& token, const std::string& replay = "") {
        auto body = replay.empty() ? fmt::format(R"({{"{0}/Name":"{1}","{0}/Score":{2}}})", id, name, score)
                                   : fmt::format(R"({{"{0}/Name":"{1}","{0}/Score":{2},"{0}/Replay":"{3}"}})", id, name,
                                                 score, replay);
        auto r = c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", token}}, body, "application/json");
        return r ? r->status : -1;
    }

    // A missing record is answered 200 with null, whose fields then compare unequal to any
    // expected value. Any other failure becomes a JSON string; asking that for a field throws,
    // which fails the test on the spot.
    nlohmann::json record(httplib::Client& c, const std::string& id) {
        auto r = c.Get("/Vorla/Users/" + id + ".json");
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json("no answer");
    }

    LinesLog log_;
    std::unique_ptr<test::RedisServer> redis_;
    // Destroyed before redis_ and log_, which are declared above, so the servers go while both
    // still exist.
    std::vector<std::unique_ptr<LeaderboardServer>> servers_;
    std::vector<int> ports_;
};

TEST_F(OverRedis, TwoInstancesRacingForOneRecordGiveItToOneInstallWithItsOwnFields) {
    start(2);
    for (int round = 0; round < 40; ++round) {
        auto id = id_of(round);
        // A starting gate: each thread has its client ready, counts itself in and spins until both
        // are there, so the two writes leave at nearly the same moment.
        std::atomic<int> go{0};
        int status[2] = {};
        std::vector<std::thread> racers;
        for (int who = 0; who < 2; ++who)
            racers.emplace_back([&, who] {
                auto c = client(who);
                ++go;
                while (go < 2) std::this_thread::yield();
                // Name, score and token all tell the racers apart: in round 3 they write P0 with
                // -30 and P1 with -31.
                status[who] = save(c, id, fmt::format("P{}", who), -(round * 10 + who),
                                   token_of(fmt::format("r{}w{}", round, who)));
            });
        for (auto& t : racers) t.join();
        ASSERT_EQ((status[0] == 200) + (status[1] == 200), 1)
            << "round " << round << ": " << status[0] << " " << status[1];
        int winner = status[0] == 200 ? 0 : 1;
        EXPECT_EQ(status[1 - winner], 403);
        // Read through the loser's instance, which must show the winner's record and no field of
        // its own refused write.
        auto c = client(1 - winner);
        auto stored = record(c, id);
        EXPECT_EQ(stored["Name"], fmt::format("P{}", winner)) << stored;
        EXPECT_EQ(stored["Score"], -(round * 10 + winner)) << stored;
    }
}

TEST_F(OverRedis, AWriteAcknowledgedOnOneInstanceIsReadOnTheOther) {
    start(2);
    auto writer = client(0), reader = client(1);
    auto token = token_of("one");
    for (int i = 1; i <= 100; ++i) {
        ASSERT_EQ(save(writer, id_of(1), "Ann", -i, token), 200);
        EXPECT_EQ(record(reader, id_of(1))["Score"], -i) << i;
        // The sorted list is checked as well as the single record, since a write has to show in
        // both.
        auto top = reader.Get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=1");
        EXPECT_EQ(nlohmann::json::parse(top->body)[id_of(1)]["Score"], -i) << i;
    }
}

TEST_F(OverRedis, EveryAcknowledgedWriteSurvivesRedisKilledAndRestarted) {
    start(1, {false, true});
    std::map<std::string, int> acknowledged;
    auto c = client(0);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        // Halfway through, Redis is killed with no chance to finish anything. The five writes
        // tried while it is down use ids from 10000 up, apart from the 300 of the stream.
        if (i == 150) {
            redis_->stop(SIGKILL);
            for (int j = 0; j < 5; ++j)
                refused += save(c, id_of(10000 + j), "lost", -1, token_of("lost" + std::to_string(j))) == 503;
            redis_->start();
        }
        auto id = id_of(i);
        // Only a 200 is a promise to keep. A write that got another answer is left out, whether or
        // not it was stored.
        if (save(c, id, "P", -i, token_of(std::to_string(i))) == 200) acknowledged[id] = -i;
    }
    EXPECT_EQ(refused, 5) << "writes while Redis is down are refused, not acknowledged";
    // Leaves room for up to ten writes to fail around the restart, and keeps the loop below from
    // passing on a nearly empty map.
    EXPECT_GE(acknowledged.size(), 290u);
    for (const auto& [id, score] : acknowledged) EXPECT_EQ(record(c, id)["Score"], score) << id;
}

TEST_F(OverRedis, RedisDownGives503WithOneLogLineEachAndServiceComesBackByItself) {
    start(1);
    auto c = client(0);
    ASSERT_EQ(save(c, id_of(1), "Ann", -5, token_of("ann")), 200);
    redis_->stop();
    auto lines_before = log_.lines().size();
    auto read = c.Get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40");
    ASSERT_TRUE(read) << "answered within the client's timeout";
    EXPECT_EQ(read->status, 503);
    EXPECT_NE(read->body.find("cannot be reached"), std::string::npos) << read->body;
    EXPECT_EQ(save(c, id_of(1), "Ann", -6, token_of("ann")), 503);
    auto lines = log_.lines();
    // One line for the read and one for the write: an outage must not flood the log with several
    // lines a request.
    ASSERT_EQ(lines.size(), lines_before + 2);
    EXPECT_NE(lines.back().find("-> 503"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("Redis at"), std::string::npos) << lines.back();

    // No pause follows, so the very first write after the restart has to find the new Redis.
    redis_->start();
    EXPECT_EQ(save(c, id_of(1), "Ann", -7, token_of("ann")), 200);
    EXPECT_EQ(record(c, id_of(1))["Score"], -7);
}

TEST_F(OverRedis, AFrozenRedisGives503WithinTheStoreTimeoutNotAHang) {
    start(1);
    auto c = client(0);
    ASSERT_EQ(save(c, id_of(1), "Ann", -5, token_of("ann")), 200);
    // Unlike a stopped Redis, a frozen one keeps its connections open and just says nothing, so
    // only a timeout can end the wait.
    redis_->freeze();
    auto write = save(c, id_of(1), "Ann", -6, token_of("ann")); // the client gives up after 3 s
    auto read = c.Get("/Vorla/Users/" + id_of(1) + ".json");
    // Within a timeout of the silence, requests fail at once rather than wait again.
    auto at_once = save(c, id_of(1), "Ann", -7, token_of("ann"));
    // Thawed before the checks, so that a fatal one cannot leave the test with Redis still frozen.
    redis_->thaw();
    EXPECT_EQ(write, 503);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 503) << read->body;
    // This wording marks a read that was refused at once because of the earlier silence, not one
    // that waited out a timeout of its own.
    EXPECT_NE(read->body.find("a moment ago"), std::string::npos) << read->body;
    EXPECT_EQ(at_once, 503);
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // that timeout is over
    // The write answered 503 was in Redis's input when it froze, and ran when it woke, past
    // its deadline: it made nothing, as its answer said.
    auto after = record(c, id_of(1));
    // Neither the -6 nor the -7 that were answered 503 may show up, even late.
    EXPECT_EQ(after["Score"], -5) << after;
    EXPECT_EQ(after["Name"], "Ann");
    EXPECT_EQ(save(c, id_of(1), "Ann", -6, token_of("ann")), 200);
    EXPECT_EQ(record(c, id_of(1))["Score"], -6);
}

std::string get_request(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

std::string record_target(int n) { return "/Vorla/Users/" + id_of(n) + ".json"; }

const std::string top_three_target = "/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=3";

// Waits for `count` responses on `raw` (or for the server to close it, or 5 s).
std::vector<test::RawResponse> responses_of(test::RawConnection& raw, std::size_t count) {
    // May return fewer than `count` after a close or a timeout, so callers check the size before
    // they index.
    return test::split_responses(
        raw.receive_until([count](const std::string& text) { return test::split_responses(text).size() >= count; }));
}

TEST_F(OverRedis, ManyConnectionsPipeliningReadsOnOneInstanceEachGetTheirOwnAnswersInOrder) {
    start(1);
    // Scores run from -100 to -81 and the lowest ranks first, so record n has the score n - 100
    // and the rank n + 1.
    constexpr int records = 20;
    {
        auto c = client(0);
        // The second has a replay: each top read asks which do, on the same shared connection.
        for (int i = 0; i < records; ++i)
            ASSERT_EQ(save(c, id_of(i), fmt::format("P{}", i), i - 100, token_of(id_of(i)), i == 1 ? "QUFB" : ""), 200);
    }
    // Each connection asks for its own order of records, a top read and a missing record, all
    // in one burst, so replies from one shared Redis connection must find their way back.
    auto expected = [](int k, int n) {
        // The missing record is tested before the top read, here and in target() alike. Both match
        // at k = 10, so a different order in one of them would expect the wrong answer.
        if (k % 7 == 3) return std::string("null");
        if (k % 5 == 0)
            return fmt::format(R"({{"{}":{{"Name":"P0","Score":-100,"Rank":1,"HasReplay":false}},)"
                               R"("{}":{{"Name":"P1","Score":-99,"Rank":2,"HasReplay":true}},)"
                               R"("{}":{{"Name":"P2","Score":-98,"Rank":3,"HasReplay":false}}}})",
                               id_of(0), id_of(1), id_of(2));
        return fmt::format(R"({{"Name":"P{0}","Score":{1},"Rank":{2}}})", n, n - 100, n + 1);
    };
    auto target = [](int k, int n) {
        if (k % 7 == 3) return record_target(1000 + n);
        return k % 5 == 0 ? top_three_target : record_target(n);
    };
    constexpr int connections = 48, per_connection = 30;
    // Sized before the threads start, and each thread adds only to its own entry, so no lock is
    // needed.
    std::vector<std::vector<std::string>> failures(connections);
    std::vector<std::thread> clients;
    for (int t = 0; t < connections; ++t)
        clients.emplace_back([&, t] {
            test::RawConnection raw(ports_[0]);
            std::string burst;
            // Spreads the records over connections and positions: t = 2 and k = 4 give 26 % 20, so
            // record 6, answered with P6, -94 and rank 7. The check below must use the same
            // formula.
            for (int k = 0; k < per_connection; ++k) burst += get_request(target(k, (t * 7 + k * 3) % records));
            if (!raw.send(burst)) return failures[t].push_back("could not send");
            auto responses = responses_of(raw, per_connection);
            if (responses.size() != per_connection)
                return failures[t].push_back(fmt::format("{} responses", responses.size()));
            for (int k = 0; k < per_connection; ++k) {
                auto want = expected(k, (t * 7 + k * 3) % records);
                if (responses[k].status != 200 || responses[k].body != want)
                    failures[t].push_back(
                        fmt::format("#{}: {} {}, wanted {}", k, responses[k].status, responses[k].body, want));
            }
        });
    for (auto& c : clients) c.join();
    for (int t = 0; t < connections; ++t)
        EXPECT_TRUE(failures[t].empty()) << "connection " << t << ": " << failures[t].front();
}

TEST_F(OverRedis, ReadsInFlightWhenRedisDiesGet503WithinTheirTimeoutAndReadsComeBackWithIt) {
    start(1, {false, true});
    auto c = client(0);
    ASSERT_EQ(save(c, id_of(1), "Ann", -5, token_of("ann")), 200);
    redis_->freeze();
    // Sent to a Redis that answers nothing, then killed under them: each read gets its 503
    // (when the connection drops, or at its own timeout), none is left hanging.
    std::vector<std::unique_ptr<test::RawConnection>> waiting;
    for (int i = 0; i < 8; ++i) {
        waiting.push_back(std::make_unique<test::RawConnection>(ports_[0]));
        ASSERT_TRUE(waiting.back()->send(get_request(record_target(1)) + get_request(top_three_target)));
    }
    // Time for the 16 reads to reach the frozen Redis, so that the kill finds them in flight.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto killed = std::chrono::steady_clock::now();
    redis_->stop(SIGKILL);
    for (auto& raw : waiting) {
        auto responses = responses_of(*raw, 2);
        ASSERT_EQ(responses.size(), 2u);
        for (const auto& r : responses) {
            EXPECT_EQ(r.status, 503) << r.body;
            EXPECT_NE(r.body.find("Redis at"), std::string::npos) << r.body;
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(1500))
        << "answered within the store's 500 ms timeout, with room for a busy machine";
    redis_->start();
    EXPECT_EQ(record(c, id_of(1))["Score"], -5) << "the reads connect again by themselves";
}

TEST_F(OverRedis, ClientsThatLeaveWhileTheirReadsWaitFreeTheirConnections) {
    constexpr std::size_t limit = 8;
    start(1, {false, false}, limit);
    auto c = client(0);
    ASSERT_EQ(save(c, id_of(1), "Ann", -5, token_of("ann")), 200);
    // Closes the kept-alive connection, which would otherwise take one of the eight places that
    // each round needs.
    c.stop();
    redis_->freeze();
    // Three rounds of eight make 24 connections against a limit of 8, so places that were not
    // given back would soon run out.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<test::RawConnection>> leaving;
        for (std::size_t i = 0; i < limit; ++i) {
            leaving.push_back(std::make_unique<test::RawConnection>(ports_[0]));
            ASSERT_TRUE(leaving.back()->send(get_request(record_target(1))));
        }
        // Lets the server take up the reads before the end of the block closes their sockets.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } // each round's clients close while their reads still wait for Redis
    // Past the store's timeout, and the timeout after it in which calls fail at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    redis_->thaw();
    // Had a waiting connection outlived its client, the connection limit would be used up.
    test::RawConnection after(ports_[0]);
    ASSERT_TRUE(after.send(get_request(record_target(1))));
    auto responses = responses_of(after, 1);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_EQ(responses[0].body, R"({"Name":"Ann","Score":-5,"Rank":1})");
}

// The HTTP library may not stop while a connection waits aside: stopping answers them first.
TEST_F(OverRedis, StoppingWithReadsWaitingReturnsAndEndsTheirConnections) {
    start(1);
    redis_->freeze();
    std::vector<std::unique_ptr<test::RawConnection>> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.push_back(std::make_unique<test::RawConnection>(ports_[0]));
        ASSERT_TRUE(waiting.back()->send(get_request(record_target(1))));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Called while Redis is still frozen, so it has to return without any reply from it.
    servers_[0]->stop();
    for (auto& raw : waiting) {
        // A 503 that made it out before the connection closed, or the close alone; never a 200
        // or a wait.
        auto responses = test::split_responses(raw->receive_all(std::chrono::milliseconds(2000)));
        if (!responses.empty()) {
            EXPECT_EQ(responses[0].status, 503) << responses[0].body;
        }
    }
    // The port no longer accepts connections once stop() has returned.
    EXPECT_FALSE(test::RawConnection(ports_[0]).connected());
    redis_->thaw();
}

} // namespace
} // namespace vorla::test
