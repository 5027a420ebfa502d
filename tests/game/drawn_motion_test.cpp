// What a player sees between the 50 Hz steps: the landing's squash, the ball put back at a
// hop's start, the end card popping in at common display rates.
#include "support/game_fixture.h"

#include "engine/ui.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

namespace vorla::test {
namespace {

// The drawn size of a matrix along each of its axes.
engine::Vec3 drawn_scale(const engine::Mat4& m) {
    return {glm::length(engine::Vec3(m[0])), glm::length(engine::Vec3(m[1])), glm::length(engine::Vec3(m[2]))};
}

engine::Mat4 drawn_body(Game& g) { return g.ball().balltransform->interpolated_matrix(g.scene().interpolation()); }

// Runs to the next landing; false when the game ended first.
bool land(Game& g) {
    const std::size_t before = g.count("landing");
    return g.run_until([&] { return g.count("landing") > before || g.count("gameend") > 0; }, 3) &&
           g.count("landing") > before;
}

TEST(LandingSquash, TheBodyFlattensAndWidensBrieflyWhileTheColliderKeepsItsSize) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    const float radius = g.ball().contact->world_radius();
    const engine::Vec3 rest = drawn_scale(drawn_body(g));
    for (int landing = 0; landing < 2; ++landing) {
        SCOPED_TRACE(landing);
        ASSERT_TRUE(land(g));
        const double landed = g.scene().time();
        const engine::Vec3 first = drawn_scale(drawn_body(g));
        EXPECT_GT(first.x, rest.x * 1.15f) << "wider on the tile";
        EXPECT_GT(first.z, rest.z * 1.15f);
        EXPECT_LT(g.ball().squash_pivot->local_scale().y, 0.85f) << "flatter, over the hop's own y squash";
        while (g.scene().time() < landed + 0.12) {
            g.frame();
            EXPECT_FLOAT_EQ(g.ball().contact->world_radius(), radius);
            EXPECT_EQ(g.ball().balltransform->local_scale(), engine::Vec3(1)) << "the fates' own channel";
        }
        EXPECT_EQ(g.ball().squash_pivot->local_scale(), engine::Vec3(1)) << "back within 0.12 s";
        EXPECT_FLOAT_EQ(drawn_scale(drawn_body(g)).x, rest.x);
    }
}

TEST(LandingSquash, AResetMidSquashLeavesTheBodyWhole) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    ASSERT_TRUE(land(g));
    g.ball().resetball();
    g.run(0.2);
    EXPECT_EQ(g.ball().squash_pivot->local_scale(), engine::Vec3(1));
}

// Each hop begins by putting the ball on the row it leaves: the frame of a landing draws
// it there, not between the tile's top and the new hop's start.
TEST(PlacedBall, TheFrameOfALandingDrawsTheBallWhereTheNewHopPutsIt) {
    for (double fps : {60.0, 144.0}) {
        headless::RunOptions run;
        run.fps = fps;
        Game g(all_normal(default_scene_json()), 7, {}, std::move(run));
        g.start_game();
        for (int landing = 0; landing < 3; ++landing) {
            ASSERT_TRUE(land(g)) << fps;
            const engine::GameObject& ball = g.ball().object();
            const engine::Vec3 drawn(ball.interpolated_matrix(g.scene().interpolation())[3]);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(drawn[axis], ball.position()[axis], 1e-4) << fps << " landing " << landing;
            EXPECT_NEAR(drawn.y, 0.0f, 1e-4);
        }
    }
}

// The end card pops in over 0.25 s on the 50 Hz steps; every displayed frame of it shows
// the card a little further on, and the first shows it small, not at its old size.
TEST(EndCardPopIn, EveryDisplayedFrameMovesTheCardAtCommonDisplayRates) {
    for (double hz : {60.0, 90.0, 120.0, 144.0}) {
        SCOPED_TRACE(hz);
        headless::RunOptions run;
        run.fps = hz;
        Game g(all_normal(default_scene_json()), 7, {}, std::move(run));
        g.start_game();
        g.manager().ballcollided("Spiked");
        ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 2));
        const auto& card = *g.ui().endgamepanel.endgame->get<engine::Widget>();
        const double ended = g.scene().time();
        // Frames before the tween's first step show the card at 0, as set.
        std::vector<float> drawn;
        while (g.scene().time() < ended + 0.24) {
            const float scale = engine::layout_scale(card, g.scene().interpolation()).x;
            if (scale != 0 || !drawn.empty()) drawn.push_back(scale);
            g.frame();
        }
        ASSERT_FALSE(drawn.empty());
        EXPECT_LT(drawn.front(), 0.3f) << "no flash of the card at full size";
        ASSERT_GT(drawn.size(), std::size_t(0.2 * hz));
        for (std::size_t i = 1; i < drawn.size(); ++i)
            EXPECT_GT(std::abs(drawn[i] - drawn[i - 1]), 1e-5f) << "frame " << i << " at " << drawn[i];
    }
}

} // namespace
} // namespace vorla::test
