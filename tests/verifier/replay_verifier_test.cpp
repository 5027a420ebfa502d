// The verifier says a score was played only when the replay plays to exactly that score, on
// this scene and rules, from a start best no lower than the one on record, within its limits.
#include "app/headless/replay_run.h"
#include "replay/replay.h"
#include "scene/scene_file.h"
#include "support/scratch_folder.h"
#include "verifier/replay_verifier.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorla::test {
namespace {

using Status = verifier::Verdict::Status;

const std::filesystem::path scene_file = std::filesystem::path(VORLA_SOURCE_ASSETS) / "scene.json";
// The longest replay in seconds of play, then the CPU budget; both are roomy, so the cases using
// them are decided by something else.
const verifier::Limits generous{15 * 60, std::chrono::seconds(30)};

// The text as the file holds it, and the same replay decoded, which tests copy and alter.
struct Played {
    std::string base64;
    replay::Replay replay;
};

// Bot games of one session, as their replays: the first starts from no best, later ones from
// the best before them.
std::vector<Played> bot_games(std::uint64_t seed, int games) {
    ScratchFolder dir;
    headless::play_bot_games(scene::load_scene(scene_file), seed, games, nullptr, dir.path());
    std::vector<Played> out;
    for (int i = 1; i <= games; ++i) {
        // The three literal zeros give a four-digit number up to game 9, as in game-0003.replay; a
        // tenth would become game-00010.
        const auto file = dir / ("game-000" + std::to_string(i) + ".replay");
        std::ifstream in(file);
        std::string text;
        in >> text;
        out.push_back({text, headless::read_replay_file(file)});
    }
    return out;
}

// Gives an altered replay a well-formed encoding, so its content decides the verdict and not a
// decoding error.
std::string reencoded(const replay::Replay& r) { return replay::to_base64(replay::encode(r)); }

// The games are played once for the whole suite and only read by the tests, while each test gets a
// verifier of its own.
class Verifier : public ::testing::Test {
protected:
    // Seed 11 and three games must leave a last game with both its score and its start best above
    // zero; the first test asserts this.
    static void SetUpTestSuite() { games_ = new std::vector<Played>(bot_games(11, 3)); }
    static void TearDownTestSuite() { delete games_; }
    // A game that scored and started from a best above zero.
    static const Played& game() { return games_->back(); }
    static std::vector<Played>* games_;
    verifier::ReplayVerifier verifier_{scene_file};
};
std::vector<Played>* Verifier::games_ = nullptr;

TEST_F(Verifier, ARealGameVerifiesWithItsScoreAndStartBest) {
    ASSERT_GT(game().replay.score, 0);
    ASSERT_GT(game().replay.start_best, 0) << "the later games start from the session's best";
    // The required start best equals the replay's own, so this also pins that an equal best is
    // accepted.
    const auto v = verifier_.verify(game().base64, game().replay.score, game().replay.start_best, generous);
    EXPECT_EQ(v.status, Status::verified) << v.reason;
    EXPECT_EQ(v.score, game().replay.score);
    EXPECT_EQ(v.start_best, game().replay.start_best);
}

TEST_F(Verifier, WhatNoGameBacksIsRefusedWithItsStatus) {
    const Played& g = game();
    replay::Replay claims_more = g.replay;
    // The case below claims the raised score too, so claim and record agree and only playing the
    // replay shows the difference.
    claims_more.score += 10;
    replay::Replay no_input = g.replay;
    no_input.drags.clear();
    replay::Replay newer_rules = g.replay;
    newer_rules.rules_version += 1;
    replay::Replay other_scene = g.replay;
    other_scene.scene_hash ^= 1;
    // Cut before the base64 step, so the text is valid base64 around a replay of at most 12 bytes.
    const std::string cut = replay::to_base64(replay::encode(g.replay).substr(0, 12));
    // A step lasts 0.02 s, so an end step of 1500 means 30 s of play.
    const double seconds = g.replay.end_step * 0.02;

    struct Case {
        const char* what;
        std::string base64;
        int claimed;
        int min_start_best;
        verifier::Limits limits;
        Status expected;
    };
    // The limits and claims sit right at the edge: one point off the score, one second under the
    // replay's length, one above its start best.
    const std::vector<Case> cases = {
        {"a claimed score above the played one", g.base64, g.replay.score + 1, 0, generous, Status::score_mismatch},
        {"a claimed score below it", g.base64, g.replay.score - 1, 0, generous, Status::score_mismatch},
        {"a replay whose recorded score was raised", reencoded(claims_more), claims_more.score, 0, generous,
         Status::score_mismatch},
        {"the input taken out", reencoded(no_input), g.replay.score, 0, generous, Status::score_mismatch},
        {"not base64", "not a replay!", g.replay.score, 0, generous, Status::malformed},
        {"empty", "", 0, 0, generous, Status::malformed},
        {"cut short", cut, g.replay.score, 0, generous, Status::malformed},
        {"longer than allowed", g.base64, g.replay.score, 0, {seconds - 1, std::chrono::seconds(30)}, Status::too_long},
        {"of an unknown scene", reencoded(other_scene), g.replay.score, 0, generous, Status::unknown_scene},
        {"of unknown rules", reencoded(newer_rules), g.replay.score, 0, generous, Status::unknown_rules},
        {"from a lower start best than on record", g.base64, g.replay.score, g.replay.start_best + 1, generous,
         Status::start_best_too_low},
        {"over its CPU budget",
         g.base64,
         g.replay.score,
         0,
         {15 * 60, std::chrono::milliseconds(0)},
         Status::over_budget},
    };
    for (const Case& c : cases) {
        const auto v = verifier_.verify(c.base64, c.claimed, c.min_start_best, c.limits);
        // Comparing the names as text makes a failure print the status in words.
        EXPECT_EQ(verifier::to_string(v.status), std::string(verifier::to_string(c.expected))) << c.what;
        EXPECT_FALSE(v.reason.empty()) << c.what;
    }
    // At the limit exactly, the same replay is long enough.
    EXPECT_EQ(verifier_.verify(g.base64, g.replay.score, 0, {seconds, std::chrono::seconds(30)}).status,
              Status::verified);
}

TEST_F(Verifier, AnotherSceneFileIsAnotherScene) {
    std::ifstream in(scene_file);
    std::stringstream text;
    text << in.rdbuf();
    auto scene = nlohmann::json::parse(text.str());
    // One changed tuning value is enough to make the replay's scene unknown to this verifier.
    scene["manager"]["dragsensitivity"] = scene["manager"]["dragsensitivity"].get<double>() + 1;
    const verifier::ReplayVerifier tuned(scene::parse_scene(scene.dump(), "tuned"));
    EXPECT_EQ(tuned.verify(game().base64, game().replay.score, 0, generous).status, Status::unknown_scene);
    // A missing scene file fails at construction, before there is a verifier to ask.
    EXPECT_THROW(verifier::ReplayVerifier(std::filesystem::path("no/such/scene.json")), std::exception);
}

TEST_F(Verifier, ThreadsVerifyAtOnceAndAgree) {
    // Sized before the threads start and never resized, so the references they hold stay valid;
    // each thread appends to its own list and needs no lock.
    std::vector<std::vector<verifier::Verdict>> seen(4);
    std::vector<std::thread> threads;
    for (auto& out : seen)
        threads.emplace_back([&out, this] {
            // The second round replays the same games on the shared verifier, so state left over
            // from an earlier run would show. A minimum start best of 0 lets the session's first
            // game pass too.
            for (int round = 0; round < 2; ++round)
                for (const Played& g : *games_) out.push_back(verifier_.verify(g.base64, g.replay.score, 0, generous));
        });
    // The lists may be read only once their threads have ended.
    for (auto& t : threads) t.join();
    for (const auto& verdicts : seen) {
        ASSERT_EQ(verdicts.size(), 2 * games_->size());
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            EXPECT_EQ(verdicts[i].status, Status::verified) << verdicts[i].reason;
            // Verdicts come in game order, round after round: with three games, verdict 4 belongs
            // to game 1.
            EXPECT_EQ(verdicts[i].score, (*games_)[i % games_->size()].replay.score);
        }
    }
}

} // namespace
} // namespace vorla::test
