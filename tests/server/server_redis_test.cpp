// Several servers over one real Redis: racing writes, reads right after another server's
// write, Redis killed in a write stream, and Redis down then back.
#include "leaderboard_store/redis_server.h"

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

std::string id_of(int n) { return fmt::format("-Nz{:017d}", n); }
std::string token_of(const std::string& who) { return fmt::format("{:a>64}", who); }

class OverRedis : public testing::Test {
protected:
    void SetUp() override { VORLA_SKIP_WITHOUT_REDIS(); }

    void start(int instances, test::RedisServer::Options redis_options = {false, false}) {
        redis_ = std::make_unique<test::RedisServer>(redis_options);
        ServerOptions options;
        options.address_requests_per_second = 0;
        options.token_writes_per_minute = 0;
        for (int i = 0; i < instances; ++i) {
            auto store = std::make_unique<leaderboard_store::RedisStore>(redis_->url(), std::chrono::milliseconds(500));
            servers_.push_back(std::make_unique<LeaderboardServer>(std::move(store), log_, options));
            ports_.push_back(servers_.back()->start("127.0.0.1", 0));
        }
    }

    httplib::Client client(int instance) {
        httplib::Client c("127.0.0.1", ports_[static_cast<std::size_t>(instance)]);
        c.set_url_encode(false);
        c.set_read_timeout(std::chrono::seconds(3));
        return c;
    }

    int save(httplib::Client& c, const std::string& id, const std::string& name, std::int64_t score,
             const std::string& token) {
        auto body = fmt::format(R"({{"{0}/Name":"{1}","{0}/Score":{2}}})", id, name, score);
        auto r = c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", token}}, body, "application/json");
        return r ? r->status : -1;
    }

    nlohmann::json record(httplib::Client& c, const std::string& id) {
        auto r = c.Get("/Vorla/Users/" + id + ".json");
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json("no answer");
    }

    LinesLog log_;
    std::unique_ptr<test::RedisServer> redis_;
    std::vector<std::unique_ptr<LeaderboardServer>> servers_;
    std::vector<int> ports_;
};

TEST_F(OverRedis, TwoInstancesRacingForOneRecordGiveItToOneInstallWithItsOwnFields) {
    start(2);
    for (int round = 0; round < 40; ++round) {
        auto id = id_of(round);
        std::atomic<int> go{0};
        int status[2] = {};
        std::vector<std::thread> racers;
        for (int who = 0; who < 2; ++who)
            racers.emplace_back([&, who] {
                auto c = client(who);
                ++go;
                while (go < 2) std::this_thread::yield();
                status[who] = save(c, id, fmt::format("P{}", who), -(round * 10 + who),
                                   token_of(fmt::format("r{}w{}", round, who)));
            });
        for (auto& t : racers) t.join();
        ASSERT_EQ((status[0] == 200) + (status[1] == 200), 1)
            << "round " << round << ": " << status[0] << " " << status[1];
        int winner = status[0] == 200 ? 0 : 1;
        EXPECT_EQ(status[1 - winner], 403);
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
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(save(writer, id_of(1), "Ann", -i, token), 200);
        EXPECT_EQ(record(reader, id_of(1))["Score"], -i) << i;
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
        if (i == 150) {
            redis_->stop(SIGKILL);
            for (int j = 0; j < 5; ++j)
                refused += save(c, id_of(10000 + j), "lost", -1, token_of("lost" + std::to_string(j))) == 503;
            redis_->start();
        }
        auto id = id_of(i);
        if (save(c, id, "P", -i, token_of(std::to_string(i))) == 200) acknowledged[id] = -i;
    }
    EXPECT_EQ(refused, 5) << "writes while Redis is down are refused, not acknowledged";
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
    ASSERT_EQ(lines.size(), lines_before + 2);
    EXPECT_NE(lines.back().find("-> 503"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("Redis at"), std::string::npos) << lines.back();

    redis_->start();
    EXPECT_EQ(save(c, id_of(1), "Ann", -7, token_of("ann")), 200);
    EXPECT_EQ(record(c, id_of(1))["Score"], -7);
}

TEST_F(OverRedis, AFrozenRedisGives503WithinTheStoreTimeoutNotAHang) {
    start(1);
    auto c = client(0);
    ASSERT_EQ(save(c, id_of(1), "Ann", -5, token_of("ann")), 200);
    redis_->freeze();
    auto read = c.Get("/Vorla/Users/" + id_of(1) + ".json"); // the client gives up after 3 s
    auto write = save(c, id_of(1), "Ann", -6, token_of("ann"));
    redis_->thaw();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 503) << read->body;
    EXPECT_EQ(write, 503);
    // A write that timed out may still have reached Redis: it is either there whole or not
    // at all, and saving again (as the game does) settles it.
    auto after = record(c, id_of(1));
    EXPECT_TRUE(after["Score"] == -5 || after["Score"] == -6) << after;
    EXPECT_EQ(after["Name"], "Ann");
    EXPECT_EQ(save(c, id_of(1), "Ann", -6, token_of("ann")), 200);
    EXPECT_EQ(record(c, id_of(1))["Score"], -6);
}

} // namespace
} // namespace vorla::test
