// The screens: the first-launch wipe, the screen flow from touch to restart menu, the
// countdown, the end card, the boost warning look, the score text, the background colour
// cycle, the leaderboard columns and the tutorial overlay.
#include "rules_fixture.h"

#include "engine/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

namespace vorla::test {
namespace {

// Timing checks allow one frame of slack, because a test sees a change only after the frame that
// made it.
constexpr double frame_time = 1.0 / 60;

TEST(Screens, AFirstLaunchNamesThePlayerGDashAndFiveDigits) {
    std::set<std::string> names;
    // The pattern admits the 90000 numbers from 10000 to 99999, so 64 seeds may collide now and
    // then. Asking for at least 51 different names leaves room for 13 repeats and still catches a
    // name that ignores the seed.
    for (std::uint64_t seed = 1; seed <= 64; ++seed) {
        Game g(default_scene_json(), seed);
        const std::string name = g.settings().get_string("username");
        EXPECT_TRUE(std::regex_match(name, std::regex("G-[1-9][0-9]{4}"))) << name;
        names.insert(name);
    }
    EXPECT_GT(names.size(), 50u) << "drawn, not fixed";
}

TEST(Screens, TheFirstLaunchWipesTheStoreAndNamesThePlayerAndTheSecondDeletesNothing) {
    TempDir dir;
    const auto file = dir.path() / "settings.sqlite";
    {
        // The block closes the store before the game opens the same file. The log is declared
        // first, so it outlives the store that was given it.
        platform::NullLog log;
        auto store = platform::open_sqlite_settings(file, log);
        store->set_int("highestscore", 77);
        store->set_string("username", "Someone");
    }
    std::string name;
    {
        Game g(default_scene_json(), 7, file);
        // The stored 77 must read as 0 here, and the launch must leave its "reset" entry behind in
        // the new store.
        EXPECT_EQ(g.settings().get_int("highestscore"), 0);
        EXPECT_EQ(g.settings().get_string("reset"), "resetted");
        name = g.settings().get_string("username");
        ASSERT_FALSE(name.empty());
        g.frame();
        EXPECT_EQ(g.ui().highscorename->text, name);
        EXPECT_EQ(g.ui().highscoretext->text, "0");
        // 55 is neither the old 77 nor the wiped 0, so finding it at the next launch proves that
        // this write itself survived.
        g.settings().set_int("highestscore", 55);
    }
    // Another seed than the first launch's 7, so a name drawn afresh would almost surely differ
    // from the kept one.
    Game g(default_scene_json(), 8, file);
    g.frame();
    EXPECT_EQ(g.settings().get_int("highestscore"), 55);
    EXPECT_EQ(g.settings().get_string("username"), name);
    EXPECT_EQ(g.ui().highscoretext->text, "55");
    // A settings event with the key "*" stands for deleting the whole store. The second launch may
    // log other settings events, but not that one.
    for (const Event& e : g.of("settings")) EXPECT_NE(e.fields["key"], "*") << "nothing deleted";
}

// A reset builds the track from its first row again.
std::size_t resets(const Game& g) {
    std::size_t n = 0;
    // The comparison adds 1 for a row event with index 0 and 0 for any other, so each rebuilt
    // track counts once.
    for (const Event& e : g.of("row")) n += e.fields["index"] == 0;
    return n;
}

TEST(Screens, TouchesDoNothingFromTheTouchUntilTheRestartMenuAndThenStartANewCountdown) {
    Game g(all_normal(default_scene_json()));
    auto& ui = g.ui();
    g.touch();
    // At 0.6 s the countdown has passed its first half second and reads "2". A touch that
    // restarted it would put "3" back.
    g.run(0.6);
    g.touch();
    EXPECT_EQ(ui.countertext->text, "2") << "the countdown runs on";
    // The first hop marks the end of the countdown, so the next touch falls into a running game.
    ASSERT_TRUE(g.run_until([&] { return g.count("hop") > 0; }, 2));
    g.run(1);
    g.touch();
    EXPECT_EQ(g.count("gameend"), 0u);
    g.manager().ballcollided("Spiked");
    const double ended = g.scene().time();
    // One second after the end is still short of the 1.55 s at which the menu arrives. A touch
    // taken here would build row 0 again and raise the count to 2.
    g.run(1.0);
    g.touch();
    EXPECT_EQ(resets(g), 1u);
    EXPECT_TRUE(ui.endgamepanel.endgame->active_self()) << "the end card is up";

    ASSERT_TRUE(g.run_until([&] { return !g.manager().gameactive; }, 1));
    // The wait is measured from the collision and not from the ignored touch, which must not
    // shorten or prolong it.
    EXPECT_NEAR(g.scene().time() - ended, 1.55, frame_time + 1e-6);
    EXPECT_TRUE(ui.menupanel->active_self());
    EXPECT_TRUE(ui.restartmenu->active_self());
    EXPECT_FALSE(ui.startmenu->active_self());
    EXPECT_FALSE(ui.gamepanel->active_self());
    EXPECT_FALSE(ui.endgamepanel.endgame->active_self());

    g.touch();
    EXPECT_EQ(resets(g), 2u);
    EXPECT_EQ(ui.countertext->text, "3");
    EXPECT_TRUE(ui.countertext->enabled());
    EXPECT_TRUE(ui.gamepanel->active_self());
    EXPECT_FALSE(ui.menupanel->active_self());
    EXPECT_FALSE(ui.restartmenu->active_self());
}

TEST(Screens, TheCountdownShowsThreeTwoOneAtHalfSecondsAndStartsTheGameAtOneAndAHalf) {
    Game g;
    g.run(0.3);
    g.touch();
    const double touched = g.scene().time();
    auto& counter = *g.ui().countertext;
    EXPECT_EQ(counter.text, "3");
    EXPECT_TRUE(counter.enabled());
    while (g.scene().time() < touched + 1.6) {
        g.frame();
        const double t = g.scene().time() - touched;
        // Frames that land on a change are skipped, since rounding decides which side they fall
        // on. With frames of a sixtieth, the thirtieth ends at 0.5, where "3" and "2" are both
        // acceptable.
        if (std::abs(t - 0.5) < 1e-6 || std::abs(t - 1.0) < 1e-6 || std::abs(t - 1.5) < 1e-6) continue;
        const char* expected = t < 0.5 ? "3" : t < 1.0 ? "2" : "1";
        if (t < 1.5) {
            EXPECT_EQ(counter.text, expected) << "at " << t;
            EXPECT_TRUE(counter.enabled()) << "at " << t;
            EXPECT_EQ(g.count("hop"), 0u) << "at " << t;
        } else {
            EXPECT_FALSE(counter.enabled()) << "at " << t;
        }
    }
    // Exactly one hop must exist before its time is read below. The loop has run to about 1.6 s,
    // just past the start.
    ASSERT_EQ(g.count("hop"), 1u);
    EXPECT_NEAR(first_time(g, "hop") - touched, 1.5, frame_time + 1e-6);
}

TEST(Screens, TheEndCardShowsTheFailImageOfTheReasonPopsInAndLeavesAfterOneAndAHalfSeconds) {
    struct Case {
        const char* reason;
        int image; // -1: none
    };
    // The image number is an index into failimages. With -1 no index matches, so the loop below
    // expects all three images to be off.
    const Case cases[] = {{"Fell", 0}, {"Spiked", 1}, {"Time Out", 2}, {"Lost", -1}};
    for (const Case& c : cases) {
        Game g(all_normal(default_scene_json()));
        auto& m = g.manager();
        const std::string reason = c.reason;
        if (reason == "Lost") {
            // No rule ends a game so; the card shows no image for a text it does not know.
            g.run(0.1);
            m.failreason = reason;
            g.ui().openmenupanel();
        } else {
            g.start_game();
            // Each reason is reached by its own route: a drag far enough to leave the track, a
            // reported collision, or a boost so small that it runs out within the two seconds
            // allowed.
            if (reason == "Fell") g.drag(25);
            if (reason == "Spiked") m.ballcollided("Spiked");
            if (reason == "Time Out") m.boost = 0.01f;
            ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 2)) << reason;
            EXPECT_EQ(m.failreason, reason);
        }
        const double ended = g.scene().time();
        auto& card = *g.ui().endgamepanel.endgame;
        EXPECT_TRUE(card.active_self()) << reason;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g.ui().endgamepanel.failimages[i]->active_self(), i == c.image) << reason << " image " << i;

        // The peak is collected over each frame of the first quarter second, because the overshoot
        // above full size is brief and a single sample could miss it.
        float largest = 0;
        while (g.scene().time() < ended + 0.25) {
            g.frame();
            largest = std::max(largest, card.local_scale().x);
        }
        EXPECT_GT(largest, 1.05f) << reason << ": pops in past its size";
        // Each run covers only what remains until a moment counted from the end of the game, so
        // the overshoot of earlier runs does not add up.
        g.run(ended + 0.75 - g.scene().time());
        EXPECT_FLOAT_EQ(card.local_scale().x, 1) << reason;
        // At 1.47 s the card has shrunk but is still on, and the restart menu must not have come
        // up yet.
        g.run(ended + 1.47 - g.scene().time());
        EXPECT_LT(card.local_scale().x, 0.6f) << reason << ": on its way out";
        EXPECT_TRUE(card.active_self()) << reason;
        EXPECT_FALSE(g.ui().restartmenu->active_self()) << reason;
        // Two frames past 1.55 s the swap must be complete, with the card off and the menu on.
        g.run(ended + 1.55 + 2 * frame_time - g.scene().time());
        EXPECT_FALSE(card.active_self()) << reason;
        EXPECT_TRUE(g.ui().restartmenu->active_self()) << reason;
    }
}

TEST(Screens, TheBoostLooksPulseInTheirColourAndGoAtTheEndWithTheMeterScaleExactlyOne) {
    struct Case {
        float boost;
        const char* mode;
        engine::Color colour;
    };
    const Case cases[] = {{24.5f, "warning", rgb(226, 12, 94)}, {90, "on", rgb(0, 123, 191)}};
    for (const Case& c : cases) {
        Game g(all_normal(default_scene_json()));
        g.start_game();
        auto& ui = g.ui();
        auto& images = ui.boostwarningobjects.boosterimages;
        auto& meter = *ui.boostwarningobjects.boostermeterobject;
        EXPECT_FALSE(images[0]->enabled());
        g.manager().boost = c.boost;
        // The new boost value takes effect in a fixed step. Exactly one mode event must follow, so
        // the look is entered once and straight from the plain state.
        step_fixed(g);
        ASSERT_EQ(boost_modes(g), std::vector<std::string>{c.mode});

        // The lows start above and the highs below the range expected, so the first sample
        // replaces all four.
        float alpha_low = 1, alpha_high = 0, scale_low = 2, scale_high = 0;
        // 120 frames must hold at least one near-bottom and one near-top of the pulse. Alpha then
        // spans 0 to 0.7 and scale 1 to 1.3, and the bounds below check both that the ends are
        // reached and that they are not passed.
        for (int f = 0; f < 120; ++f) {
            g.frame();
            for (engine::Image* image : images) {
                ASSERT_TRUE(image->enabled()) << c.mode;
                EXPECT_NEAR(image->color.r, c.colour.r, 1e-6) << c.mode;
                EXPECT_NEAR(image->color.g, c.colour.g, 1e-6) << c.mode;
                EXPECT_NEAR(image->color.b, c.colour.b, 1e-6) << c.mode;
                alpha_low = std::min(alpha_low, image->color.a);
                alpha_high = std::max(alpha_high, image->color.a);
            }
            const engine::Vec3 s = meter.local_scale();
            EXPECT_TRUE(s.x == s.y && s.y == s.z) << c.mode << ": a uniform pulse";
            scale_low = std::min(scale_low, s.x);
            scale_high = std::max(scale_high, s.x);
        }
        EXPECT_GE(alpha_low, 0.0f);
        EXPECT_LT(alpha_low, 0.02f) << c.mode;
        EXPECT_GT(alpha_high, 0.68f) << c.mode;
        EXPECT_LE(alpha_high, 0.7f + 1e-6f) << c.mode;
        EXPECT_GE(scale_low, 1.0f - 1e-6f) << c.mode;
        EXPECT_LT(scale_low, 1.01f) << c.mode;
        EXPECT_GT(scale_high, 1.29f) << c.mode;
        EXPECT_LE(scale_high, 1.3f + 1e-6f) << c.mode;

        g.manager().ballcollided("Spiked");
        const float alpha_at_end = images[1]->color.a;
        // The checks come before g.frame(), so the first pass sees the state left by ballcollided
        // itself. The later passes show that no running pulse writes to the images or the meter
        // again.
        for (int f = 0; f < 30; ++f) {
            for (engine::Image* image : images) EXPECT_FALSE(image->enabled()) << c.mode;
            EXPECT_EQ(images[1]->color.a, alpha_at_end) << c.mode << ": the pulse stopped";
            // Compared exactly, since a meter left at whatever size the pulse had reached would
            // stay visibly enlarged.
            EXPECT_EQ(meter.local_scale(), engine::Vec3(1)) << c.mode;
            g.frame();
        }
    }
}

TEST(Screens, TheScoreTextReadsZeroFromTheTouchThatStartsANewGame) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") >= 3; }, 3));
    g.manager().ballcollided("Spiked");
    auto& ui = g.ui();
    // Three landings make 30. The last and best scores must show it as soon as the game ends,
    // before the menu opens.
    EXPECT_EQ(ui.scoretext->text, "30");
    EXPECT_EQ(ui.lastscoretext->text, "30");
    EXPECT_EQ(ui.highscoretext->text, "30");
    ASSERT_TRUE(g.run_until([&] { return !g.manager().gameactive; }, 2));
    g.touch();
    EXPECT_EQ(ui.scoretext->text, "0");
    EXPECT_FLOAT_EQ(ui.boostmeter->fill_amount, 0.5f);
    // 1.4 s stays inside the 1.5 s countdown, so no landing can have added to the score.
    g.run(1.4);
    EXPECT_EQ(ui.scoretext->text, "0");
    EXPECT_EQ(ui.lastscoretext->text, "30") << "the last game's score stays on the restart menu";
}

// Straight-line distance in red, green and blue. Alpha is left out, so tests that care about it
// check it separately.
float distance(engine::Color a, engine::Color b) {
    return glm::length(engine::Vec3(a.r, a.g, a.b) - engine::Vec3(b.r, b.g, b.b));
}

TEST(Background, EachLandingStepsTheColourAtMostTheSpeedAndTheTargetAdvancesOnArrivalAndWraps) {
    Game g;
    g.run(0.1);
    auto& ui = g.ui();
    const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    ui.groundcolors = {red, blue};
    ui.currentcolor = {0, 0, 0, 1};
    ui.colorid = 0;
    ui.colorchangespeed = 0.3f;
    struct Step {
        float left; // distance to `towards` after the landing
        engine::Color towards;
        int colorid;
    };
    // From black to red is a distance of 1, so steps of 0.3 leave 0.7, 0.4 and 0.1. The fourth
    // lands on red and moves the target on, but its unused 0.2 is not spent towards blue. The
    // fifth therefore starts from red, at a distance of √2.
    const Step steps[] = {
        {0.7f, red, 0}, {0.4f, red, 0}, {0.1f, red, 0}, {0, red, 1}, {std::sqrt(2.0f) - 0.3f, blue, 1},
    };
    for (const Step& s : steps) {
        ui.changebackgroundcolor();
        EXPECT_NEAR(distance(ui.currentcolor, s.towards), s.left, 1e-5f);
        EXPECT_EQ(ui.colorid, s.colorid);
        EXPECT_EQ(ui.currentcolor.a, 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ui.backgrounds[i]->color, ui.currentcolor) << "background " << i;
    }
    // Resting on the last colour: one landing keeps it and wraps to the first.
    ui.currentcolor = blue;
    // A distance of zero counts as an arrival. The target was index 1 of two colours, so it goes
    // back to 0.
    ui.changebackgroundcolor();
    EXPECT_EQ(ui.currentcolor, blue);
    EXPECT_EQ(ui.colorid, 0);
    // Closer than a step: exactly onto the target, never past it.
    ui.currentcolor = {0.8f, 0, 0, 1};
    // 0.8 red is 0.2 short of the target, less than the step of 0.3, so a full step would
    // overshoot.
    ui.changebackgroundcolor();
    EXPECT_EQ(ui.currentcolor, red);
    EXPECT_EQ(ui.colorid, 1);
}

TEST(Background, LandingsStepTheSceneColourOnceEachAndANewGameKeepsIt) {
    Game g(all_normal(default_scene_json()));
    auto& ui = g.ui();
    // The colour starts on its own target, which makes the first landing an arrival without
    // movement and the second the first real step.
    ui.currentcolor = ui.groundcolors[0];
    ui.colorid = 0;
    g.start_game();
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") >= 1; }, 2));
    EXPECT_EQ(ui.colorid, 1) << "reached at once, so the target moved on";
    EXPECT_EQ(ui.currentcolor, ui.groundcolors[0]);
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") >= 2; }, 2));
    // This needs the first two ground colours to lie at least one step apart. Were they closer,
    // the landing would stop on the second colour and the distance would be smaller than the
    // speed.
    EXPECT_NEAR(distance(ui.currentcolor, ui.groundcolors[0]), ui.colorchangespeed, 1e-5f);
    const engine::Color kept = ui.currentcolor;
    g.manager().ballcollided("Spiked");
    ASSERT_TRUE(g.run_until([&] { return !g.manager().gameactive; }, 2));
    g.touch();
    g.run(0.5);
    EXPECT_EQ(ui.currentcolor, kept);
    EXPECT_EQ(ui.colorid, 1);
}

TEST(Leaderboard, ColumnsHoldOneLinePerEntryWithNoBreakAfterTheLast) {
    struct Case {
        std::vector<std::string> entries;
        std::string positions, names, scores;
    };
    // The last comma divides name from score, so "Smith, J,300" keeps its inner comma. The entry
    // ",5" has an empty name but still takes a line, which keeps the three columns level.
    const Case cases[] = {
        {{}, "", "", ""},
        {{"A,120"}, "1.", "A", "120"},
        {{"A,120", "B,90", "C,75"}, "1.\n2.\n3.", "A\nB\nC", "120\n90\n75"},
        // A name may hold commas; the score never does.
        {{"Smith, J,300", ",5"}, "1.\n2.", "Smith, J\n", "300\n5"},
    };
    // One game serves every case, so each call must replace the columns and not add to them.
    Game g;
    auto& ui = g.ui();
    for (const Case& c : cases) {
        ui.updateleaderboard(c.entries);
        EXPECT_EQ(ui.leaderboardpositiontext->text, c.positions);
        EXPECT_EQ(ui.leaderboardnametext->text, c.names);
        EXPECT_EQ(ui.leaderboardscoretext->text, c.scores);
    }
    // No rank while the player has no score: it would only count the players who have one.
    ui.updateuserrank("15");
    EXPECT_EQ(ui.highscorerank->text, "");
    g.settings().set_int("highestscore", 3);
    // The same rank is refused at a best score of 0 and shown, with a dot added, at 3.
    ui.updateuserrank("15");
    EXPECT_EQ(ui.highscorerank->text, "15.");
}

// Both references point into the game's scene, so an Overlay must not be used after its Game is
// gone.
struct Overlay {
    engine::GameObject& object;
    engine::OpacityGroup& group;
};

Overlay tutorial(Game& g) {
    engine::GameObject* o = g.scene().find("tutorial");
    return {*o, *o->get<engine::OpacityGroup>()};
}

TEST(Tutorial, WithABestOf250ItShowsAndFadesFromEightSecondsToNineAndFrom251ItSwitchesItselfOff) {
    // The two values sit on either side of the limit: 250 still shows the overlay and 251 does
    // not.
    for (int best : {250, 251}) {
        Game g(all_normal(default_scene_json()));
        g.settings().set_int("highestscore", best);
        auto overlay = tutorial(g);
        g.touch();
        const double shown = g.scene().time();
        if (best > 250) {
            EXPECT_FALSE(overlay.object.active_self());
            // 9.5 s is longer than the wait and the fade together, so nothing scheduled may bring
            // the overlay back.
            g.run(9.5);
            EXPECT_FALSE(overlay.object.active_self());
            continue;
        }
        EXPECT_TRUE(overlay.object.active_in_hierarchy());
        EXPECT_EQ(overlay.group.alpha, 1);
        g.run(7.95);
        EXPECT_EQ(overlay.group.alpha, 1);
        // Halfway through the fade only wide bounds are checked, which leaves the shape of the
        // curve free.
        g.run(8.5 - 7.95);
        EXPECT_GT(overlay.group.alpha, 0.05f);
        EXPECT_LT(overlay.group.alpha, 0.95f);
        // The time left is counted from the showing, and two extra frames let the fade finish, so
        // alpha can be compared with exactly 0.
        g.run(9 + 2 * frame_time - (g.scene().time() - shown));
        EXPECT_EQ(overlay.group.alpha, 0);
        EXPECT_TRUE(overlay.object.active_self()) << "it stays on, invisible";
    }
}

TEST(Tutorial, SwitchedOffAndOnItShowsAgainAndTheFadeWaitsEightSecondsFromTheSecondTime) {
    Game g(all_normal(default_scene_json()));
    auto overlay = tutorial(g);
    g.touch();
    g.run(5);
    overlay.object.set_active(false);
    overlay.object.set_active(true);
    const double again = g.scene().time();
    EXPECT_EQ(overlay.group.alpha, 1);
    // This is 12.9 s after the touch. A wait left over from the first showing would have faded the
    // overlay by now.
    g.run(7.9);
    EXPECT_EQ(overlay.group.alpha, 1) << "no fade at the first showing's eight seconds";
    g.run(0.6);
    const float midway = overlay.group.alpha;
    EXPECT_GT(midway, 0.05f);
    EXPECT_LT(midway, 0.95f);
    // Confirms that the clock is still inside the second fade, so the next switch-off really
    // interrupts it.
    ASSERT_LT(g.scene().time() - again, 9);

    overlay.object.set_active(false);
    // A second would be enough to finish the fade if it still ran while the overlay is off.
    g.run(1.0);
    EXPECT_EQ(overlay.group.alpha, midway) << "switched off in the fade, it stops where it is";
    overlay.object.set_active(true);
    // Switching on restores full opacity at once, with no frame in between, even after an
    // interrupted fade.
    EXPECT_EQ(overlay.group.alpha, 1);
}

} // namespace
} // namespace vorla::test
