// One scripted game drawn by the real renderer at 540 x 960: the menu, the countdown, play
// after a drag, the end card of a fall and the restart menu, each against its golden frame.
// The state is checked first, so a golden is never adopted from the wrong screen.
#include "rendered_game.h"

#include "golden.h"

#include <gtest/gtest.h>

namespace vorla::testing {
namespace {

// Drags move the steering target by dragsensitivity / 100 world units a pixel.
constexpr float to_right_lane = 50;    // target x 0 -> 5
constexpr float into_the_gap = -25;    // target x 5 -> 2.5, between two lanes

GoldenCheck screen_golden() { return GoldenCheck{VORLA_GOLDEN_DIR, VORLA_FRAMES_DIR}; }

class ScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        rendered = RenderedGame::open({540, 960}, 7, error);
        ASSERT_TRUE(rendered) << "no offscreen GL: " << error;
    }

    std::unique_ptr<RenderedGame> rendered;
};

TEST_F(ScreenGolden, AScriptedGameShowsEachScreen) {
    Game& g = rendered->game();
    game::uimanager& ui = g.ui();
    const GoldenCheck golden = screen_golden();

    rendered->run(0.5);
    ASSERT_TRUE(ui.startmenu->active_in_hierarchy());
    EXPECT_TRUE(golden.matches("menu", rendered->last_frame()));

    g.touch();
    rendered->run(0.75);
    ASSERT_TRUE(ui.gamepanel->active_in_hierarchy());
    ASSERT_EQ(ui.countertext->text, "2");
    EXPECT_TRUE(golden.matches("countdown", rendered->last_frame()));

    ASSERT_TRUE(rendered->run_until([&] { return g.count("hop") > 0; }, 1));
    g.drag(to_right_lane);
    ASSERT_TRUE(rendered->run_until([&] { return g.count("landing") >= 4; }, 5));
    rendered->run(0.2);
    ASSERT_EQ(g.count("gameend"), 0u);
    ASSERT_NEAR(g.ball().object().position().x, 5, 0.1);
    EXPECT_TRUE(golden.matches("play", rendered->last_frame()));

    g.drag(into_the_gap);
    ASSERT_TRUE(rendered->run_until([&] { return g.count("gameend") > 0; }, 3));
    rendered->run(0.5);
    ASSERT_EQ(g.manager().failreason, "Fell");
    ASSERT_TRUE(ui.endgamepanel.endgame->active_in_hierarchy());
    ASSERT_TRUE(ui.endgamepanel.failimages[0]->active_self());
    EXPECT_TRUE(golden.matches("endcard", rendered->last_frame()));

    ASSERT_TRUE(rendered->run_until([&] { return !g.manager().gameactive; }, 2));
    rendered->run(0.5);
    ASSERT_TRUE(ui.restartmenu->active_in_hierarchy());
    EXPECT_TRUE(golden.matches("restartmenu", rendered->last_frame()));
}

} // namespace
} // namespace vorla::testing
