// The boost meter, the landing dispatch, the ball's fates and boost look, the camera, and
// landings that must be reported at the shortest hop and never between tiles.
#include "rules_fixture.h"

#include "engine/trigger_shape.h"
#include "game/ball/camerafollow.h"
#include "game/rules/collider.h"
#include "game/tiles/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace vorla::test {
namespace {

using Modes = std::vector<std::string>;

TEST(BoostMeter, OnlyNormalLandingsWarnAfterAboutTenSecondsAndTimeOutAfterAboutTwenty) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    const double first_hop = first_time(g, "hop");
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 25));
    ASSERT_EQ(boost_modes(g), Modes{"warning"});
    // The meter drains 2.5 a second, so falling from the warning mark at 25 to empty takes 25 /
    // 2.5 = 10 s, the gap between the two times checked here.
    EXPECT_NEAR(g.of("boost")[0].t - first_hop, 10.0, 0.03);
    const Event end = g.of("gameend")[0];
    EXPECT_EQ(end.fields["reason"], "Time Out");
    EXPECT_NEAR(end.t - first_hop, 20.0, 0.03);
    EXPECT_GT(g.count("landing"), 35u) << "the ball landed all the way; only the meter ended it";
    EXPECT_EQ(sounds_played(g, 5), 1u);
}

TEST(BoostMeter, ExactlySeventyFiveAndExactlyTwentyFiveSwitchNothing) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    auto& m = g.manager();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        float set_to_drain_to; // NaN: leave the meter to drain by itself
        bool boostmode, warning;
        Modes modes;
    };
    // Both marks must be passed, not just reached. Boost mode goes on above 75 and off below it;
    // the warning comes on below 25 and clears above it. So 75 reached from below stays off, 75
    // reached from 90 stays on, and the next drain to 74.95 switches it off. Each modes list is
    // the whole trace up to that step.
    const Step steps[] = {
        {75, false, false, {}},
        {90, true, false, {"on"}},
        {75, true, false, {"on"}},
        {nan, false, false, {"on", "off"}},
        {25, false, false, {"on", "off"}},
        {nan, false, true, {"on", "off", "warning"}},
        {25, false, true, {"on", "off", "warning"}},
        {nan, false, true, {"on", "off", "warning"}},
        {30, false, false, {"on", "off", "warning", "clear"}},
    };
    int n = 0;
    for (const Step& s : steps) {
        // A fixed step drains 2.5 × 0.02 = 0.05 before it looks at the marks, so the meter is set
        // that much above the wanted value; setting it to 75 itself would test 74.95.
        if (!std::isnan(s.set_to_drain_to)) m.boost = boost_before_drain(g, s.set_to_drain_to);
        const float expected = std::isnan(s.set_to_drain_to) ? m.boost - 0.05f : s.set_to_drain_to;
        step_fixed(g);
        EXPECT_FLOAT_EQ(m.boost, expected) << "step " << n;
        EXPECT_EQ(m.boostactivated, s.boostmode) << "step " << n;
        EXPECT_EQ(m.boostwarning, s.warning) << "step " << n;
        EXPECT_EQ(boost_modes(g), s.modes) << "step " << n;
        ++n;
    }
}

TEST(BoostMeter, TheWarningIsNotLookedAtInTheStepInWhichBoostModeSwitches) {
    struct Case {
        float before, jump;
        Modes at_switch, after;
        bool warning_at_switch, warning_after;
    };
    const Case cases[] = {
        // The warning is on when the meter leaps above 75: mode on first, the warning clears a step later.
        {20, 90, {"warning", "on"}, {"warning", "on", "clear"}, true, false},
        // Boost mode is on when the meter drops below 25: mode off first, the warning a step later.
        {90, 10, {"on", "off"}, {"on", "off", "warning"}, false, true},
    };
    for (const Case& c : cases) {
        // Three steps follow: the first settles the starting mode or warning, the second sees the
        // jump, and the third leaves the meter to itself, so what changes then is the warning
        // check the second step put off. For 20 to 90 that is the clear, for 90 to 10 the warning.
        Game g(all_normal(default_scene_json()));
        g.start_game();
        auto& m = g.manager();
        m.boost = c.before;
        step_fixed(g);
        m.boost = c.jump;
        step_fixed(g);
        EXPECT_EQ(boost_modes(g), c.at_switch) << c.before << " to " << c.jump;
        EXPECT_EQ(m.boostwarning, c.warning_at_switch) << c.before << " to " << c.jump;
        step_fixed(g);
        EXPECT_EQ(boost_modes(g), c.after) << c.before << " to " << c.jump;
        EXPECT_EQ(m.boostwarning, c.warning_after) << c.before << " to " << c.jump;
    }
}

TEST(BoostMeter, ABoosterAtNinetyFiveHoldsOneHundredAndSevenUntilTheNextStepDrainsAndClamps) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    auto& m = g.manager();
    step_fixed(g);
    m.boost = 95;
    const float decrease_before = m.jumptimedecrease;
    m.ballcollided("Booster");
    // The landing adds its 12 without a cap, 95 + 12 = 107. The cap comes in the fixed step, where
    // 106.95 becomes 100.
    EXPECT_FLOAT_EQ(m.boost, 107);
    // The hop that landing began still uses the last step's decrease.
    EXPECT_NEAR(g.of("hop").back().fields["T"].get<double>(), 0.5 - decrease_before, 1e-6);
    const long steps = fixed_steps(g);
    // A frame at 60 fps is shorter than a fixed step, so some frames hold none. The loop checks
    // the meter after those and leaves at the first frame with a step, whose result is checked
    // below.
    for (g.frame(); fixed_steps(g) == steps; g.frame()) EXPECT_FLOAT_EQ(m.boost, 107);
    EXPECT_EQ(m.boost, 100.0f);
    // A full meter takes 0.1 s off the hop, and each row here a further thousandth of a second.
    EXPECT_FLOAT_EQ(m.jumptimedecrease, 0.1f + m.platformid / 1000.0f);
}

TEST(LandingDispatch, EachLandingTypeChangesBoostScoreRowsAndSizeAsItsHandlerSays) {
    struct Case {
        const char* type;
        float boost_gain;
        int points, rows;
        float size;
        bool new_hop;
    };
    // Types are matched by exact case: "normal" reaches no handler, just like "Bogus", and begins
    // no hop. Spiked is not in the table because it ends the game.
    const Case cases[] = {
        {"Normal", 0, 10, 1, 1, true},    {"Booster", 12, 20, 2, 1, true}, {"Perfect", 4, 10, 1, 1, true},
        {"Mover", 8, 10, 1, 1, true},     {"Large", 0, 10, 1, 1.3f, true}, {"Small", 4, 10, 1, 0.8f, true},
        {"Turnspike", 4, 10, 1, 1, true}, {"normal", 0, 0, 0, 1, false},   {"Bogus", 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        Game g(all_normal(default_scene_json()));
        g.start_game();
        auto& m = g.manager();
        step_fixed(g);
        // From 40 the largest gain, 12, reaches 52, which stays clear of the marks at 25 and 75
        // and of the cap at 100.
        m.boost = 40;
        const int score = m.score, row = m.platformid;
        const std::size_t hops = g.count("hop");
        m.ballcollided(c.type);
        EXPECT_FLOAT_EQ(m.boost, 40 + c.boost_gain) << c.type;
        EXPECT_EQ(m.score, score + c.points) << c.type;
        EXPECT_EQ(m.platformid, row + c.rows) << c.type;
        // A Booster moves on two rows for its own landing only; the increase is back at one when
        // the call returns, or the next tile would skip a row too.
        EXPECT_EQ(m.nextplatformincrease, 1) << c.type;
        EXPECT_EQ(g.count("hop"), hops + (c.new_hop ? 1 : 0)) << c.type;
        EXPECT_FLOAT_EQ(g.map().platformsize.x, c.size) << c.type;
        EXPECT_FLOAT_EQ(g.map().platformsize.z, c.size) << c.type;
        EXPECT_EQ(g.count("gameend"), 0u) << c.type;
    }
}

TEST(LandingDispatch, ATileOfAnUnknownTypeSoundsButScoresNothingAndTheHopEndsAsAMiss) {
    Game g(all_normal(default_scene_json()));
    g.touch();
    // The scene file accepts landing types only; a tile can still be given any text.
    for (engine::GameObject* tile : g.map().platforms[1].subplatforms)
        tile->find_child("trigger")->get<game::collider>()->type = "normal";
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 4));
    ASSERT_EQ(g.count("landing"), 1u) << "the tile of row 1 reported";
    EXPECT_EQ(g.of("landing")[0].fields["type"], "normal");
    EXPECT_EQ(g.of("gameend")[0].fields["reason"], "Fell");
    EXPECT_EQ(g.manager().score, 0);
    EXPECT_EQ(g.count("hop"), 1u);
    EXPECT_EQ(g.count("sound"), 2u) << "the landing sound, then the fail sound";
    // A tile that has reported has its triggers disabled, so the ball falling on through it
    // reports no second landing.
    for (const auto* trigger : g.map().platforms[1].subplatforms[1]->get<game::platform>()->colliders)
        EXPECT_FALSE(trigger->enabled());
}

TEST(LandingDispatch, AReportWhileNoGameIsActiveChangesNothing) {
    Game g(all_normal(default_scene_json()));
    auto& m = g.manager();
    // The tuple holds copies, so a state taken earlier can be compared with one taken after the
    // reports.
    auto state = [&] {
        return std::tuple(m.score, m.boost, m.platformid, m.nextplatformincrease, m.failreason, g.count("hop"),
                          g.count("gameend"), g.map().platformsize.x);
    };
    auto report_every_type = [&] {
        for (const char* type : {"Booster", "Large", "Small", "Normal", "Spiked"}) m.ballcollided(type);
        // Half a second gives anything a report might have started, such as a hop or a resize,
        // time to show.
        g.run(0.5);
    };
    g.run(0.2);
    auto before = state();
    report_every_type();
    EXPECT_EQ(state(), before) << "before the first game";

    g.start_game();
    g.drag(25); // over the gap: the game ends as a miss
    ASSERT_TRUE(g.run_until([&] { return !m.gameactive; }, 5)) << "the restart menu came up";
    before = state();
    report_every_type();
    EXPECT_EQ(state(), before) << "on the restart menu";
}

// Every tile a booster: the meter stays full, and from row 100 on the hop is at its shortest.
TEST(BoostMeter, FromRowOneHundredAFullMeterHopsInThreeTenthsOfASecond) {
    Game g(only_kind(default_scene_json(), "Booster"));
    g.start_game();
    ASSERT_TRUE(g.run_until([&] { return g.manager().platformid >= 110 || g.count("gameend") > 0; }, 40));
    ASSERT_EQ(g.count("gameend"), 0u) << "a full meter of boosters lands all the way";
    int late = 0;
    for (const Event& hop : g.of("hop")) {
        const double T = hop.fields["T"];
        EXPECT_GE(T, 0.3 - 1e-6);
        // With a full meter a hop from row 100 lasts 0.5 − 0.1 − 0.1 = 0.3 s. The rows' share
        // grows no further, which the lower bound above checks on later hops. A Booster moves on
        // two rows, so only a handful of hops start from row 100 on before the run stops at 110.
        if (hop.fields["from"] >= 100) {
            EXPECT_NEAR(T, 0.3, 0.002) << "hop from row " << hop.fields["from"];
            ++late;
        }
    }
    EXPECT_GT(late, 2);
}

// Touches for a game with hops of `T` seconds over tiles scaled to `tilesize`.
void prepare(Game& g, float T, float tilesize) {
    g.touch();
    g.manager().jumpseconds = T; // the reset has just written 0.5
    // Only the side of 1 that tilesize falls on counts here; the game itself decides how large or
    // small the tiles become.
    if (tilesize > 1) g.map().biggerplatforms(1000);
    if (tilesize < 1) g.map().smallerplatforms(1000);
}

// The ball at x from the next fixed step on, as the steering holds it once it has got there.
void hold_at(Game& g, float x) {
    // The steering target and the object both move: with the object alone moved, the steering
    // would draw it back towards the old target. Its y and z stay as the hop has them.
    g.ball().position = x;
    engine::Vec3 p = g.ball().object().position();
    p.x = x;
    g.ball().object().set_position(p);
    g.ball().contact->restart_sweep(); // put there, not steered across the row
}

TEST(Landings, EveryHopOverATileLandsAtTheLongestAndTheShortestHopAtEveryTileSize) {
    for (float size : {1.0f, 0.8f, 1.3f}) {
        // Within 1.9 of a lane's centre, closer on shrunk tiles. Enlarged tiles reach past the
        // middle between lanes, so 1.9 stays clear of their neighbours there.
        std::vector<float> xs;
        // Fifteen places, lane by lane for each offset. On shrunk tiles 1.9 becomes 1.9 × 0.8 =
        // 1.52; on enlarged ones the factor stays 1.
        for (float offset : {-1.9f, -1.0f, 0.0f, 1.0f, 1.9f})
            for (float lane : {-5.0f, 0.0f, 5.0f}) xs.push_back(lane + offset * std::min(size, 1.0f));
        for (float T : {0.5f, 0.45f, 0.4f, 0.35f, 0.3f}) {
            Game g(all_normal(default_scene_json()));
            auto& m = g.manager();
            prepare(g, T, size);
            for (std::size_t i = 0; i < xs.size(); ++i) {
                hold_at(g, xs[i]);
                // Waits for landing number i + 1. A miss ends the wait as well, and the count
                // check then names the place that failed.
                g.run_until([&] { return g.count("landing") > i || g.count("gameend") > 0; }, 3);
                ASSERT_EQ(g.count("landing"), i + 1) << "x " << xs[i] << " T " << T << " size " << size;
                // It comes down onto the tile's top (at rest 0.13 below the ball's rest height).
                const auto at = g.of("landing").back().fields["ball"];
                EXPECT_NEAR(at[1].get<double>(), -0.13, 0.5) << "x " << xs[i] << " T " << T << " size " << size;
                EXPECT_NEAR(at[0].get<double>(), xs[i], 1e-3);
                // The next hop lasts T whatever the row, as the shortest hop does from row 100 on.
                m.jumpseconds = T + m.platformid / 1000.0f;
            }
            for (const Event& hop : g.of("hop")) EXPECT_NEAR(hop.fields["T"].get<double>(), T, 0.0015);
            EXPECT_FLOAT_EQ(g.map().platforms.back().subplatforms[1]->local_scale().x, size);
        }
    }
}

// Steered from the centre lane to the right one late in the fall: the tile it comes down
// on is the one that reports, not the one it was over on the way down.
TEST(Landings, ALateLaneChangeCountsTheLaneTheBallComesDownOn) {
    Game g(all_normal(default_scene_json()));
    prepare(g, 0.5f, 1);
    ASSERT_TRUE(g.run_until([&] { return g.count("hop") > 0; }, 5));
    const double hop_start = g.of("hop")[0].t;
    // Steering starts 0.38 s into a 0.5 s hop, which leaves about 0.12 s, or six fixed steps, to
    // get from x 0 over the right lane.
    g.run_until([&] { return g.scene().time() >= hop_start + 0.38; }, 1);
    ASSERT_EQ(g.count("landing"), 0u);
    g.drag(50); // steering target x = 5, the right lane's centre
    ASSERT_TRUE(g.run_until([&] { return g.count("landing") > 0 || g.count("gameend") > 0; }, 1));
    ASSERT_EQ(g.count("landing"), 1u);
    EXPECT_GT(g.of("landing")[0].fields["ball"][0].get<double>(), 3.05) << "over the right lane";
    const auto& row = g.map().platforms[1].subplatforms;
    // A trigger is disabled once its tile has reported, so these flags tell which lane did.
    EXPECT_FALSE(row[2]->get<game::platform>()->colliders[0]->enabled()) << "the right tile reported";
    EXPECT_TRUE(row[1]->get<game::platform>()->colliders[0]->enabled()) << "the centre tile did not";
}

// Landed at the edge of an enlarged centre tile, a hair from its neighbour's reach, and
// steered hard towards it as the next hop starts: the row just left reports nothing more.
TEST(Landings, ASteerOutOfALandingNeverLandsOnTheRowJustLeft) {
    for (float T : {0.5f, 0.3f}) {
        Game g(all_normal(default_scene_json()));
        prepare(g, T, 1.3f);
        hold_at(g, 2.4f);
        ASSERT_TRUE(g.run_until([&] { return g.count("landing") > 0 || g.count("gameend") > 0; }, 3));
        ASSERT_EQ(g.count("landing"), 1u);
        g.drag(76); // steering target x = 10, the far side of the right lane
        // Half a hop is too short to reach the next row, so a second landing could only come from
        // the row just left.
        g.run(T / 2);
        EXPECT_EQ(g.count("landing"), 1u) << "T " << T;
        EXPECT_TRUE(g.map().platforms[1].subplatforms[2]->get<game::platform>()->colliders[0]->enabled()) << "T " << T;
    }
}

TEST(Landings, AHopBetweenTilesNeverLandsAndTheGameEndsFell) {
    // Size 1.3 is left out because enlarged tiles reach past 2.5, the middle between two lanes,
    // and would catch the ball. With lanes at −5, 0 and 5, ±2.5 are the gaps between them and ±7.5
    // lie outside the outer ones.
    for (float size : {1.0f, 0.8f}) {
        for (float T : {0.5f, 0.3f}) {
            for (float x : {-7.5f, -2.5f, 2.5f, 7.5f}) {
                Game g(all_normal(default_scene_json()));
                prepare(g, T, size);
                g.drag(x * 10); // 10 pixels move the target one unit
                ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 3));
                EXPECT_EQ(g.count("landing"), 0u) << "x " << x << " T " << T << " size " << size;
                EXPECT_EQ(g.of("gameend")[0].fields["reason"], "Fell") << "x " << x << " T " << T << " size " << size;
                EXPECT_NEAR(g.ball().object().position().x, x, 1e-3) << "steered there";
            }
        }
    }
}

// The fates scale balltransform, while a landing's squash is on squash_pivot, so a recent landing
// does not disturb this reading.
engine::Vec3 body_scale(Game& g) { return g.ball().balltransform->local_scale(); }

TEST(BallFates, AResetDuringAFateAnimationPutsTheBallBackWholeAtTheOrigin) {
    for (const char* fate : {"Fell", "Spiked"}) {
        Game g(all_normal(default_scene_json()));
        g.start_game();
        if (std::string(fate) == "Fell") g.drag(25);
        else g.manager().ballcollided("Spiked");
        ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 2)) << fate;
        g.run(0.1);
        // mid is a copy from the middle of the animation, while colour is a reference and shows
        // the current colour in the checks after the reset too.
        const auto mid = g.ball().object().position();
        const auto& colour = g.ball().ballmaterial->color;
        if (std::string(fate) == "Fell") ASSERT_LT(mid.y, 0.0f) << "dropping";
        else ASSERT_LT(colour.a, 1.0f) << "fading";

        g.ball().resetball();
        // A fade is over within 0.55 s, so 0.6 s gives one that outlived the reset time to
        // overwrite the restored colour and scale.
        g.run(0.6);
        EXPECT_EQ(g.ball().object().position(), engine::Vec3(0)) << fate;
        EXPECT_EQ(colour, (engine::Color{1, 1, 1, 1})) << fate;
        EXPECT_EQ(body_scale(g), engine::Vec3(1)) << fate;
        EXPECT_TRUE(g.ball().contact->enabled()) << fate;
    }
}

TEST(BallFates, AFateInBoostModeTurnsBackToTheNormalTrailAndColourWhileFadingAndSwelling) {
    auto scene = all_normal(default_scene_json());
    // A normal colour other than white lets the turn back to it be told from a plain reset to
    // white.
    scene["ball"]["ballcolors"][0] = "#336699";
    for (const char* fate : {"Spiked", "Time Out"}) {
        Game g(scene);
        g.start_game();
        auto& m = g.manager();
        auto& ball = g.ball();
        m.boost = 90;
        g.run(0.3);
        ASSERT_TRUE(m.boostactivated);
        const engine::Color boostcolour = ball.ballcolors[1];
        EXPECT_FLOAT_EQ(ball.ballmaterial->color.b, boostcolour.b);
        EXPECT_TRUE(ball.particleobjects[1]->active_self());
        EXPECT_FALSE(ball.particleobjects[0]->active_self());

        // For Time Out the next fixed step takes 0.05 from a meter of 0.01, and the empty meter
        // ends the game.
        if (std::string(fate) == "Spiked") m.ballcollided("Spiked");
        else m.boost = 0.01f;
        ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 1)) << fate;
        EXPECT_EQ(m.failreason, fate);
        EXPECT_EQ(m.state, fate);
        EXPECT_FALSE(m.boostactivated);
        EXPECT_EQ(sounds_played(g, 5), std::string(fate) == "Spiked" ? 0u : 1u) << fate;
        EXPECT_TRUE(ball.particleobjects[0]->active_self()) << fate;
        EXPECT_FALSE(ball.particleobjects[1]->active_self()) << fate;

        // The colour is back within 0.25 s, while the fade and the swelling are still under way;
        // by 0.55 s they have ended at alpha 0 and twice the size. now is a reference, so it
        // follows the material through both checks.
        g.run(0.25);
        const engine::Color normal = ball.ballcolors[0];
        const engine::Color& now = ball.ballmaterial->color;
        EXPECT_NEAR(now.r, normal.r, 1e-5) << fate;
        EXPECT_NEAR(now.g, normal.g, 1e-5) << fate;
        EXPECT_NEAR(now.b, normal.b, 1e-5) << fate;
        EXPECT_GT(now.a, 0.0f) << fate;
        EXPECT_LT(now.a, 1.0f) << fate;
        EXPECT_GT(body_scale(g).x, 1.0f) << fate;
        EXPECT_LT(body_scale(g).x, 2.0f) << fate;
        g.run(0.3);
        EXPECT_FLOAT_EQ(now.a, 0.0f) << fate;
        EXPECT_EQ(body_scale(g), engine::Vec3(2)) << fate;
    }
}

TEST(BallFates, AfterAFateATriggerTheBallOverlapsReportsNothing) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    g.manager().ballcollided("Spiked");
    g.run(0.1);
    engine::TriggerShape* trigger = g.map().platforms[4].subplatforms[1]->get<game::platform>()->colliders[0];
    // Counted after the fate, so that its own sound is part of the starting figure.
    const std::size_t sounds = g.count("sound"), landings = g.count("landing");
    for (int i = 0; i < 10; ++i) {
        // The ball is put on the trigger before each frame and the overlap asserted, so the
        // silence cannot come from a ball that has moved off it.
        g.ball().object().set_position(trigger->world_center());
        ASSERT_TRUE(engine::overlaps(*g.ball().contact, *trigger));
        g.frame();
    }
    EXPECT_EQ(g.count("sound"), sounds);
    EXPECT_EQ(g.count("landing"), landings);
    EXPECT_TRUE(trigger->enabled()) << "the tile never reacted";
}

TEST(BallFates, TheBoostLookSwitchedOnTwiceLeavesOnlyTheBoostTrail) {
    Game g;
    g.run(0.1);
    auto& ball = g.ball();
    ball.activateboost(true);
    g.run(0.1);
    // Switched on again 0.1 s after the first call: the trails must not swap back, and the colour
    // must still end on the boost colour.
    ball.activateboost(true);
    EXPECT_FALSE(ball.particleobjects[0]->active_self());
    EXPECT_TRUE(ball.particleobjects[1]->active_self());
    g.run(0.25);
    EXPECT_NEAR(ball.ballmaterial->color.r, ball.ballcolors[1].r, 1e-5);
    EXPECT_NEAR(ball.ballmaterial->color.g, ball.ballcolors[1].g, 1e-5);
    EXPECT_NEAR(ball.ballmaterial->color.b, ball.ballcolors[1].b, 1e-5);
}

TEST(Camera, EachFixedStepCoversATenthOfTheWayToTheTargetWithoutOvershooting) {
    Game g;
    g.run(0.1);
    auto& cam = g.session().built().camera->object();
    g.ball().object().set_position({7.5f, 3, 40});
    const engine::Vec3 target(5.5f, 15, 40 - 24); // x 7.5 × 11/15; the camera's height; 24 behind
    for (int i = 0; i < 120; ++i) {
        const engine::Vec3 before = cam.position();
        step_fixed(g);
        const engine::Vec3 now = cam.position();
        for (int axis = 0; axis < 3; ++axis) {
            // Covering a tenth of the way leaves nine tenths: from 5 away to 4.5, then 4.05. After
            // 120 steps about 0.000003 of the first distance is left.
            const float left = target[axis] - before[axis];
            EXPECT_NEAR(target[axis] - now[axis], 0.9f * left, 1e-4f) << "step " << i << " axis " << axis;
            // The product turns negative only if the camera has crossed to the other side of the
            // target.
            EXPECT_GE((target[axis] - now[axis]) * left, 0.0f) << "overshot at step " << i;
        }
    }
    EXPECT_NEAR(cam.position().x, 5.5f, 1e-3f);
}

TEST(Camera, ABallAtOrBelowMinusTenIsNoLongerTracked) {
    Game g;
    g.run(0.1);
    auto& follow = *g.session().built().camera;
    g.ball().object().set_position({3, -9.99f, 50});
    step_fixed(g);
    EXPECT_EQ(follow.playerposition, engine::Vec3(3, -9.99f, 50));
    for (int i = 0; i < 200; ++i) {
        // Starts at exactly −10, the first height no longer tracked, and goes down to −19.95. The
        // ball's x and z differ from the tracked ones as well, so following it would show.
        g.ball().object().set_position({9, -10.0f - i * 0.05f, 90});
        step_fixed(g);
    }
    EXPECT_EQ(follow.playerposition, engine::Vec3(3, -9.99f, 50));
    const engine::Vec3 settled = follow.object().position();
    // The camera still heads for the last tracked ball: x 3 × 11 / 15 = 2.2 and z 26. Had it
    // followed the ball to x 9 and z 90, it would end near 6.6 and 66.
    EXPECT_NEAR(settled.x, 3 * 11 / 15.0f, 1e-3f);
    EXPECT_NEAR(settled.y, 15, 1e-3f);
    EXPECT_NEAR(settled.z, 50 - 24, 1e-3f);
}

} // namespace
} // namespace vorla::test
