// Every game leaves a replay, and the replay plays that game again: the same landings, the
// same end and score, whatever frame rate the game was played at.
#include "support/game_fixture.h"

#include "app/headless/replay_player.h"
#include "app/headless/replay_run.h"
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vorla::test {
namespace {

// Moving and turning tiles in every lane from the start, so the tiles' own timing (which a
// frame rate could shift) decides many landings.
nlohmann::json restless() {
    auto scene = default_scene_json();
    auto& map = scene["mapgenerator"];
    for (auto* table : {&map["allplatformobjects"], &map["normalplatformobjects"]})
        for (auto& entry : *table) entry["requiredscore"] = 0;
    for (auto& entry : map["allplatformobjects"]) {
        const std::string name = entry["platformname"];
        if (name == "Mover" || name == "Turnspike") entry["chance"] = 40;
    }
    return scene;
}

// A landing as the rules saw it: row, type, score and where the ball met the tile.
std::vector<std::string> landings(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events)
        if (e.ev == "landing" || e.ev == "gameend") out.push_back(e.ev + " " + e.fields.dump());
    return out;
}

std::vector<Event> parse_trace(const std::string& text) {
    std::vector<Event> events;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line);
        const double t = j["t"];
        const std::string ev = j["ev"];
        j.erase("t");
        j.erase("ev");
        events.push_back({t, ev, j});
    }
    return events;
}

struct Recorded {
    std::string replay;
    std::vector<std::string> landings;
    int score = 0;
};

Recorded play_bot_game(const nlohmann::json& scene, std::uint64_t seed, double fps) {
    headless::RunOptions run;
    run.autopilot = true;
    run.games = 1;
    run.fps = fps;
    Game g(scene, seed, {}, std::move(run));
    g.runner().run();
    return {g.manager().gamereplay, landings(g.events), g.manager().score};
}

TEST(Replay, ABotGameAtAnyFrameRatePlaysAgainLandingForLanding) {
    for (const auto& [name, scene] : {std::pair{"default", default_scene_json()}, std::pair{"restless", restless()}}) {
        const scene::SceneData data = scene::parse_scene(scene.dump(), "test scene");
        for (double fps : {24.0, 30.0, 60.0, 144.0}) {
            for (std::uint64_t seed : {3u, 8u}) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(fps) + " fps, seed " + std::to_string(seed));
                const Recorded game = play_bot_game(scene, seed, fps);
                ASSERT_FALSE(game.replay.empty());
                ASSERT_GT(game.landings.size(), 10u);
                const replay::Replay r = replay::decode(replay::from_base64(game.replay));
                EXPECT_EQ(r.score, game.score);
                std::ostringstream trace;
                const auto played = headless::play_replay(data, r, &trace);
                EXPECT_TRUE(played.ended);
                EXPECT_EQ(played.score, game.score);
                EXPECT_EQ(landings(parse_trace(trace.str())), game.landings);
            }
        }
    }
}

TEST(Replay, TheSameReplayWritesTheSameTraceAndRecordsItselfAgain) {
    const Recorded game = play_bot_game(default_scene_json(), 5, 60);
    const replay::Replay r = replay::decode(replay::from_base64(game.replay));
    const scene::SceneData data = scene::parse_scene(default_scene_json().dump(), "test scene");
    std::ostringstream first, second;
    headless::play_replay(data, r, &first);
    headless::play_replay(data, r, &second);
    EXPECT_GT(first.str().size(), 1000u);
    EXPECT_EQ(first.str(), second.str());

    // Played again, the game records the same replay: each drag reached the rules at its step.
    platform::NullLog log;
    auto settings = platform::open_memory_settings(log);
    headless::ReplayPlayer::prepare(*settings, r);
    platform::NullTrace trace;
    app::Session session(data, *settings, log, trace, 1);
    headless::ReplayPlayer player(session, r);
    while (!player.ended() && player.steps_played() <= r.end_step) player.step();
    ASSERT_TRUE(player.ended());
    EXPECT_EQ(session.built().manager->gamereplay, game.replay);
}

TEST(Replay, TheReplayIsThereBeforeTheNewBestIsStored) {
    Game g(all_normal(default_scene_json()), 7);
    std::string seen_at_best;
    g.session().context().trace.record("mark", {}); // the fixture's listener sees every event
    bool stored = false;
    auto& trace = dynamic_cast<headless::JsonlTrace&>(g.session().context().trace);
    trace.listen([&](std::string_view ev, const nlohmann::json& f) {
        if (ev == "settings" && f["key"] == "highestscore") {
            stored = true;
            seen_at_best = g.manager().lastreplay;
        }
    });
    g.run(0.5);
    g.touch();
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") >= 2; }, 10));
    g.drag(200);
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 10));
    ASSERT_TRUE(stored) << "a first game that scored is a new best";
    EXPECT_FALSE(seen_at_best.empty());
    EXPECT_EQ(replay::decode(replay::from_base64(seen_at_best)).score, g.manager().score);

    // A lesser game leaves its own replay, and the best's stays the one a save sends.
    ASSERT_TRUE(g.run_until([&] { return !g.manager().gameactive; }, 10));
    g.touch();
    g.drag(200);
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 1; }, 10));
    EXPECT_NE(g.manager().gamereplay, seen_at_best);
    EXPECT_EQ(g.manager().lastreplay, seen_at_best);
}

TEST(Replay, ItNamesTheGameItWasPlayedFrom) {
    nlohmann::json scene = default_scene_json();
    Game g(scene, 7);
    // A best from an earlier game: the start best sets the track's level.
    g.settings().set_int("highestscore", 400);
    g.run(0.5);
    g.touch();
    g.drag(200);
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 10));
    const replay::Replay r = replay::decode(replay::from_base64(g.manager().gamereplay));
    EXPECT_EQ(r.start_best, 400);
    EXPECT_EQ(r.seed, g.manager().gameseed);
    EXPECT_EQ(r.scene_hash, scene::parse_scene(scene.dump(), "x").tunables_hash);
    EXPECT_EQ(r.drags, (std::vector<replay::Drag>{{0, 800}}));
    // Fell at the end of the first hop: the countdown (75 steps) and a hop of about 25.
    EXPECT_GT(r.end_step, 90u);
    EXPECT_LT(r.end_step, 110u);
}

TEST(Replay, DragsReachTheRulesInQuartersAndAGestureKeepsItsFractions) {
    Game g(all_normal(default_scene_json()), 7);
    g.run(0.5);
    g.touch();
    g.run(0.1);
    // A tenth of a pixel is under half a quarter: it waits in the gesture until more comes.
    g.drag(0.1f);
    EXPECT_EQ(g.ball().position, 0.0f);
    for (int i = 1; i < 30; ++i) g.drag(0.1f);
    // Three pixels in all, with the sensitivity of 10: 0.3 of a unit, to the nearest quarter.
    EXPECT_NEAR(g.ball().position, 0.3f, 0.0125f);
    g.drag(-2.6f);
    EXPECT_NEAR(g.ball().position, 0.04f, 0.0125f);
}

TEST(SceneIdentity, TheTunablesMakeItAndTheScreensDoNot) {
    const nlohmann::json scene = default_scene_json();
    const auto hash = [](const nlohmann::json& j) { return scene::parse_scene(j.dump(2), "x").tunables_hash; };
    nlohmann::json texts = scene;
    texts["ui"]["title"] = "ANOTHER";
    texts["services"]["databaseurl"] = "http://127.0.0.1:1";
    EXPECT_EQ(hash(texts), hash(scene));
    nlohmann::json tuned = scene;
    tuned["manager"]["dragsensitivity"] = 11;
    nlohmann::json chances = scene;
    chances["mapgenerator"]["allplatformobjects"][0]["chance"] = 71;
    nlohmann::json contact = scene;
    contact["ball"]["contactradius"] = 0.2;
    for (const auto* other : {&tuned, &chances, &contact}) EXPECT_NE(hash(*other), hash(scene));
}

} // namespace
} // namespace vorla::test
