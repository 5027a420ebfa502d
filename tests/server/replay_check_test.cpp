// With replay checks on, the server stores a new best only when a replay of a real game backs
// it, from a start best no lower than the one held, and within the CPU an install may use.
#include "support/scratch_folder.h"

#include "app/headless/replay_run.h"
#include "platform/core/log.h"
#include "replay/replay.h"
#include "scene/scene_file.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace vorla::test {
using namespace vorla::server;
namespace {

const std::filesystem::path scene_file = std::filesystem::path(VORLA_SOURCE_ASSETS) / "scene.json";
const std::string id_a = "-NzAAAAAAAAAAAAAAAAA", id_b = "-NzBBBBBBBBBBBBBBBBB";
const std::string token_a(64, 'a'), token_b(64, 'b');

struct Played {
    std::string base64;
    int score = 0;
};

// A bot's first game of a session: it starts from no best.
Played first_game() {
    ScratchFolder dir;
    headless::play_bot_games(scene::load_scene(scene_file), 5, 1, nullptr, dir.path());
    std::ifstream in(dir / "game-0001.replay");
    Played game;
    in >> game.base64;
    game.score = replay::decode(replay::from_base64(game.base64)).score;
    return game;
}

class ReplayChecks : public testing::Test {
protected:
    static void SetUpTestSuite() { game_ = new Played(first_game()); }
    static void TearDownTestSuite() { delete game_; }

    void start(std::optional<ReplayCheckOptions> checks) {
        ServerOptions options;
        options.replay_checks = std::move(checks);
        server_ = std::make_unique<LeaderboardServer>(dir_ / "board.db", log_, options);
        port_ = server_->start("127.0.0.1", 0);
    }

    httplib::Result save(const std::string& id, std::int64_t best, const std::string& replay,
                         const std::string& token) {
        nlohmann::json body = {{id + "/Score", -best}};
        if (!replay.empty()) body[id + "/Replay"] = replay;
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(std::chrono::seconds(30));
        return c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", token}}, body.dump(), "application/json");
    }

    std::string record(const std::string& id) {
        httplib::Client c("127.0.0.1", port_);
        auto got = c.Get("/Vorla/Users/" + id + ".json");
        return got ? got->body : "no answer";
    }

    static const Played& game() { return *game_; }
    static Played* game_;
    ScratchFolder dir_;
    platform::NullLog log_;
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
};
Played* ReplayChecks::game_ = nullptr;

TEST_F(ReplayChecks, ABestIsStoredOnlyWithTheReplayOfItsGameFromNoLowerAStartBest) {
    ASSERT_GT(game().score, 0);
    start(ReplayCheckOptions{.scene = scene_file});
    // A first save with no score to show needs no replay.
    ASSERT_EQ(save(id_a, 0, "", token_a)->status, 200);
    const std::string before = record(id_a);

    struct Case {
        std::int64_t best;
        std::string replay;
        const char* says;
    };
    for (const auto& [best, replay, says] : std::vector<Case>{
             {game().score, "", "a new best needs the replay of its game"},
             {game().score + 1, game().base64, "the replay does not back this score"},
             {game().score, "QUJD", "the replay does not back this score"},
         }) {
        SCOPED_TRACE(fmt::format("{} with {:.12}", best, replay));
        auto refused = save(id_a, best, replay, token_a);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 422);
        EXPECT_NE(nlohmann::json::parse(refused->body).value("error", "").find(says), std::string::npos)
            << refused->body;
        EXPECT_EQ(record(id_a), before);
    }

    auto stored = save(id_a, game().score, game().base64, token_a);
    ASSERT_EQ(stored->status, 200) << stored->body;
    EXPECT_EQ(nlohmann::json::parse(record(id_a)).value("Score", 0), -game().score);
    // The same game again is a game started below the best the record now holds.
    auto again = save(id_a, game().score, game().base64, token_a);
    EXPECT_EQ(again->status, 422);
    EXPECT_NE(again->body.find("start"), std::string::npos) << again->body;
}

TEST_F(ReplayChecks, AnInstallsChecksComeOutOfItsOwnCpuBudget) {
    // Room for one replay's bound a minute: a second check at once waits, another install's does not.
    start(ReplayCheckOptions{.scene = scene_file, .cpu_ms_per_replay = 3000, .cpu_ms_per_install = 3000});
    ASSERT_EQ(save(id_a, game().score, game().base64, token_a)->status, 200);
    auto waits = save(id_a, game().score, game().base64, token_a);
    EXPECT_EQ(waits->status, 429) << waits->body;
    EXPECT_TRUE(waits->has_header("Retry-After"));
    EXPECT_EQ(save(id_b, game().score, game().base64, token_b)->status, 200);
}

TEST_F(ReplayChecks, AReplayThatNeedsMoreCpuThanItsBoundIsRefused) {
    start(ReplayCheckOptions{.scene = scene_file, .cpu_ms_per_replay = 1});
    auto refused = save(id_a, game().score, game().base64, token_a);
    EXPECT_EQ(refused->status, 422);
    EXPECT_NE(refused->body.find("CPU"), std::string::npos) << refused->body;
    EXPECT_EQ(record(id_a), "null");
}

TEST_F(ReplayChecks, ANewBestBeyondTheWaitingChecksIsAskedBackWhileOtherSavesGoOn) {
    start(ReplayCheckOptions{.scene = scene_file, .max_waiting = 0});
    auto busy = save(id_a, game().score, game().base64, token_a);
    EXPECT_EQ(busy->status, 503) << busy->body;
    EXPECT_TRUE(busy->has_header("Retry-After"));
    EXPECT_EQ(record(id_a), "null");
    // What cannot raise a best needs no check, so it does not wait for one.
    EXPECT_EQ(save(id_a, 0, "", token_a)->status, 200);
    EXPECT_EQ(save(id_a, 0, "", token_a)->status, 200);
}

TEST_F(ReplayChecks, WithoutThemAScoreIsStoredAsItComes) {
    start(std::nullopt);
    ASSERT_EQ(save(id_a, 2147483648, "", token_a)->status, 200);
    EXPECT_EQ(nlohmann::json::parse(record(id_a)).value("Score", 0), -2147483648LL);
}

} // namespace
} // namespace vorla::test
