// A game from the touch to its end: the first hop, landings, misses, score and the store.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

TEST(Spine, FirstHopLeavesRowZeroForRowOneAboutOneAndAHalfSecondsAfterTheTouch) {
    Game g;
    g.run(1.0);
    g.touch();
    const double touched = g.scene().time();
    ASSERT_TRUE(g.run_until([&] { return g.count("hop") > 0; }, 5));
    const Event hop = g.of("hop")[0];
    // The tolerance is one frame at 60 frames a second plus a hair for rounding, since a hop can
    // only show up at a frame.
    EXPECT_NEAR(hop.t - touched, 1.5, 1.0 / 60 + 1e-6);
    EXPECT_EQ(hop.fields["from"], 0);
    EXPECT_EQ(hop.fields["to"], 1);
    EXPECT_NEAR(hop.fields["T"].get<double>(), 0.5, 0.002);
    // The run stops at the frame of the hop, so the ball must still be near row 0: within a tenth
    // of the 10 units between rows.
    EXPECT_NEAR(g.ball().object().position().z, 0, 1.0);

    ASSERT_TRUE(g.run_until([&] { return g.count("landing") > 0; }, 2));
    EXPECT_EQ(g.of("landing")[0].fields["row"], 1);
    EXPECT_EQ(g.of("landing")[0].fields["type"], "Normal");
}

TEST(Spine, ResetBuildsTwentyFiveRowsAboveTheTrackAfterTheStartRow) {
    Game g;
    g.touch();
    g.frame();
    const auto& rows = g.map().platforms;
    // The start row at index 0 plus 25 rows; the loop skips index 0, which is checked by itself
    // below.
    ASSERT_EQ(rows.size(), 26u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].subplatforms.size(), 3u);
        for (int lane = 0; lane < 3; ++lane) {
            const auto p = rows[k].subplatforms[lane]->position();
            // Lanes 0, 1 and 2 lie at x -5, 0 and 5, and row k lies at z 10k, so row 25 is at 250.
            EXPECT_FLOAT_EQ(p.x, (lane - 1) * 5.0f);
            EXPECT_FLOAT_EQ(p.z, 10.0f * k);
            EXPECT_GT(p.y, 30.0f) << "tiles arrive from high above";
        }
    }
    EXPECT_FLOAT_EQ(rows[0].subplatforms[1]->position().z, 0.0f);
}

TEST(Spine, AHopWithoutALandingEndsTheGameOnceAsFell) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    g.drag(25); // steering target x = 2.5: the gap between the centre and the right lane
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 3));
    // The extra second gives a second end the chance to happen, so that a count of one really
    // means once.
    g.run(1.0);
    ASSERT_EQ(g.count("gameend"), 1u);
    EXPECT_EQ(g.of("gameend")[0].fields["reason"], "Fell");
    EXPECT_EQ(g.count("landing"), 0u);
    EXPECT_EQ(g.manager().failreason, "Fell");
    std::size_t fail_sounds = 0;
    for (const auto& s : g.of("sound")) fail_sounds += s.fields["index"] == 5;
    EXPECT_EQ(fail_sounds, 1u);
    EXPECT_FLOAT_EQ(g.ball().object().position().y, -20.0f);
}

TEST(Spine, ALandingRestartsTheHopFromTheRowLandedOn) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") > 0; }, 2));
    const auto hops = g.of("hop");
    ASSERT_EQ(hops.size(), 2u);
    EXPECT_EQ(hops[1].fields["from"], 1);
    EXPECT_EQ(hops[1].fields["to"], 2);
    // Restarted from y = 0 at row 1; the new hop's tweens have had one frame.
    const auto p = g.ball().object().position();
    EXPECT_LT(p.y, 1.5f);
    EXPECT_GE(p.z, 10.0f);
    EXPECT_LT(p.z, 12.0f);
    EXPECT_EQ(g.manager().score, 10);
}

TEST(Spine, ABoosterLandingAdvancesTwoRowsAndScoresTwenty) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") > 0; }, 2));
    const int row = g.manager().platformid;
    const int score = g.manager().score;
    // Called by hand with no frame run afterwards, so the checks see what this one call does. It
    // counts as a landing on the row the ball was heading for: the new hop starts at the old
    // platformid and ends two rows further on.
    g.manager().ballcollided("Booster");
    EXPECT_EQ(g.manager().platformid, row + 2);
    EXPECT_EQ(g.manager().score, score + 20);
    EXPECT_EQ(g.manager().nextplatformincrease, 1);
    const Event hop = g.of("hop").back();
    EXPECT_EQ(hop.fields["from"], row);
    EXPECT_EQ(hop.fields["to"], row + 2);
    // The track has to grow by both rows at once, which keeps the newest row 24 past platformid.
    EXPECT_EQ(g.map().platforms.back().subplatforms[1]->position().z, 10.0f * (row + 2 + 24));
}

TEST(Spine, BoostModeDoublesTheScoreOfALanding) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    // The mode itself is not set here: boost is raised and a few frames let the game switch it on,
    // which the assertion confirms before any score is compared.
    g.manager().boost = 90;
    g.run(0.05);
    ASSERT_TRUE(g.manager().boostactivated);
    const int score = g.manager().score;
    g.manager().ballcollided("Normal");
    EXPECT_EQ(g.manager().score, score + 20);
    g.manager().ballcollided("Booster");
    // The doubled Normal landing gave 20 instead of 10 and the doubled Booster gives 40 instead of
    // 20, which makes 60 over the starting score.
    EXPECT_EQ(g.manager().score, score + 60);
}

// Plays one game that ends as a miss with the score set to `score`, against a stored best.
void play_to_score(Game& g, int score) {
    g.start_game();
    g.manager().score = score;
    // Steering into the gap keeps a landing from adding points, so the game ends with exactly the
    // score set above.
    g.drag(25);
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 3));
}

std::vector<std::string> database_calls(const Game& g) {
    std::vector<std::string> calls;
    for (const auto& e : g.of("database")) calls.push_back(e.fields["call"]);
    return calls;
}

TEST(Spine, TheBestScoreIsStoredAndSubmittedOnlyWhenStrictlyBeaten) {
    struct Case {
        int stored, score, expected;
        std::vector<std::string> calls;
    };
    // A new best is written and nothing is read; any other result, a tie included, reads the
    // leaderboard and the user's record and writes nothing.
    const Case cases[] = {
        {0, 0, 0, {"getleaderboard", "getuserdata"}},       {0, 40, 40, {"savedata"}},
        {120, 120, 120, {"getleaderboard", "getuserdata"}}, {120, 130, 130, {"savedata"}},
        {120, 30, 120, {"getleaderboard", "getuserdata"}},
    };
    for (const Case& c : cases) {
        Game g(all_normal(default_scene_json()));
        // A case with 0 stores nothing, so the game's own starting value stands.
        if (c.stored) g.settings().set_int("highestscore", c.stored);
        // Calls made before play are counted here and skipped below, so only those of the finished
        // game are compared.
        const std::size_t before = g.count("database");
        play_to_score(g, c.score);
        EXPECT_EQ(g.settings().get_int("highestscore"), c.expected) << c.stored << " vs " << c.score;
        const auto calls = database_calls(g);
        EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()), c.calls)
            << c.stored << " vs " << c.score;
    }
}

TEST(Spine, ThePlayCountGrowsByOneAGameAcrossLaunches) {
    TempDir dir;
    const auto file = dir.path() / "settings.sqlite";
    // The log is a temporary that lives to the end of this statement, just long enough for the
    // store that uses it. A new file must read 0.
    EXPECT_EQ(platform::open_sqlite_settings(file, *std::make_unique<platform::NullLog>())->get_int("playcount"), 0);
    for (int launch = 1; launch <= 2; ++launch) {
        // Each launch is a new Game on the same file, so the count can only carry over through
        // that file.
        Game g(all_normal(default_scene_json()), 7, file);
        play_to_score(g, 0);
        EXPECT_EQ(g.settings().get_int("playcount"), launch);
    }
}

TEST(Spine, ARowLeavesOnlyOnceItsCentreTileIsMoreThanTenUnitsBehindTheBall) {
    Game g(all_normal(default_scene_json()));
    g.touch();
    g.frame();
    auto& rows = g.map().platforms;
    const float c = rows[1].subplatforms[1]->position().z;
    auto& ball = g.ball().object();
    ball.set_position({0, 0, c + 10});
    g.map().processnextplatforms(0);
    EXPECT_EQ(rows.size(), 26u) << "exactly 10 units behind stays";
    ball.set_position({0, 0, c + 10.01f});
    g.map().processnextplatforms(0);
    EXPECT_EQ(rows.size(), 25u);
    // Far ahead, every row more than 10 behind goes in one call (z 20 to 50); the start row stays.
    ball.set_position({0, 0, c + 60});
    // The ball is at z 70, so the rows at 20, 30, 40 and 50 go and 25 becomes 21. The row at 60 is
    // exactly 10 behind and stays, now at index 1.
    g.map().processnextplatforms(0);
    EXPECT_EQ(rows.size(), 21u);
    EXPECT_FLOAT_EQ(rows[1].subplatforms[1]->position().z, c + 50);
    EXPECT_FLOAT_EQ(rows[0].subplatforms[1]->position().z, 0.0f);
}

TEST(Spine, RowsAreRecycledSoTheTrackStaysAboutTwentySixRowsLong) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") >= 8; }, 10));
    // The start row, the row behind the ball, the row landed on and 25 ahead of it.
    EXPECT_EQ(g.map().platforms.size(), 28u);
    const int newest = g.map().platforms.back().subplatforms[1]->position().z / 10;
    // After the eighth landing the ball heads for row 9, so the newest row is 33, at z 330.
    EXPECT_EQ(newest, g.manager().platformid + 24);
}

TEST(Spine, TheSameSeedAndInputGiveTheSameTrace) {
    // Each call builds its own Game, so the two traces share nothing but the seed and the input.
    // Times, names and fields all go into the text, so a change in order shows too.
    auto play = [] {
        Game g(default_scene_json(), 42);
        g.run(0.5);
        g.touch();
        g.run(3);
        g.drag(-30);
        g.run(4);
        std::string text;
        for (const auto& e : g.events) text += std::to_string(e.t) + e.ev + e.fields.dump() + "\n";
        return text;
    };
    EXPECT_EQ(play(), play());
}

} // namespace
} // namespace vorla::test
