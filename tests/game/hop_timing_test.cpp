// A hop lasts its length, rounded up once to the fixed step: its rise and fall end on the
// hop's own clock, so the halves' rounding does not add up to a slower pace.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::test {
namespace {

TEST(HopTiming, NoLandingComesLaterThanTheFirstStepAtOrAfterTheHopsLength) {
    headless::RunOptions run;
    run.autopilot = true;
    run.games = 2;
    run.skill = *headless::BotSkill::parse("expert");
    Game g(default_scene_json(), 11, {}, std::move(run));
    g.runner().run();
    const double step = g.scene().fixed_step();

    // A landing comes when the ball's sphere meets the tile's volume: at the end of the fall,
    // or a step before it when the fall's last step would take the ball through the top.
    int checked = 0, at_the_end = 0;
    double longest = 0;
    const Event* hop = nullptr;
    for (const Event& e : g.events) {
        if (e.ev == "hop") hop = &e;
        if (e.ev != "landing" || !hop) continue;
        const double length = hop->fields["T"].get<double>();
        const double end = std::ceil(length / step - 1e-6) * step;
        const double took = e.t - hop->t;
        EXPECT_LE(took, end + 1e-9) << "hop at " << hop->t << " of " << length << " s";
        EXPECT_GE(took, end - step - 1e-9) << "hop at " << hop->t << " of " << length << " s";
        at_the_end += std::abs(took - end) < 1e-9;
        longest = std::max(longest, took);
        ++checked;
        hop = nullptr;
    }
    ASSERT_GT(checked, 100);
    EXPECT_GT(at_the_end, checked / 2);
    EXPECT_NEAR(longest, 0.5, 1e-9); // the first hops, of 0.499 s
}

} // namespace
} // namespace vorla::test
