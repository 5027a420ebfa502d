#include "support/gl_rig.h"
#include "support/golden.h"
#include "support/sample_scenes.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

GoldenCheck render_golden() { return GoldenCheck{VORLA_GOLDEN_DIR, VORLA_FRAMES_DIR}; }

class RenderGolden : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        rig = GlRig::open({540, 960}, error).release();
        if (!rig) FAIL() << "no offscreen GL: " << error;
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    void SetUp() override {
        if (!rig) GTEST_SKIP() << "no offscreen GL";
    }

    // The track seen from the start: every mesh kind, the ball, world-space meters, the HUD.
    static void build_track_scene(engine::Scene& scene) {
        add_hud(scene, "dot.png");
        add_track_camera(scene);
        add_track(scene, 9);
        add_ball(scene, {0, 1.2f, 4});
    }

    static GlRig* rig;
};

GlRig* RenderGolden::rig = nullptr;

TEST_F(RenderGolden, TrackAndHudInPortrait) {
    engine::Scene scene;
    build_track_scene(scene);
    EXPECT_TRUE(render_golden().matches("track_540x960", rig->draw(scene)));
}

// A landscape window: the canvas keeps its shape, centred between bars of the background
// colour, while the 3D view fills the window.
TEST_F(RenderGolden, CanvasFitsLandscapeWindow) {
    engine::Scene scene;
    build_track_scene(scene);
    EXPECT_TRUE(render_golden().matches("track_960x540", rig->draw(scene, {960, 540})));
}

// The ball hops forward leaving a trail, over a burst going off on the tile ahead, and a
// second, fading ball shows the tile through it.
TEST_F(RenderGolden, TrailBurstAndFadingBall) {
    engine::Scene scene;
    add_hud(scene);
    add_track_camera(scene, {0, 8, -12}, 22);
    add_track(scene, 4);
    engine::GameObject& ball = add_ball(scene, {0, 1.2f, 0});
    auto& trail = ball.add<engine::TrailEffect>();
    trail.color = pastel(255, 255, 255, 0.7f);
    engine::GameObject& ghost = add_ball(scene, {5, 1.2f, 10});
    ghost.get<engine::MeshRenderer>()->own_material.color.a = 0.45f;
    engine::GameObject& burst_object = scene.create("burst");
    burst_object.set_position({-5, 0.5f, 10});
    auto& burst = burst_object.add<engine::BurstEffect>();
    burst.color = pastel(255, 236, 140);

    gl::RgbaImage frame;
    for (int i = 0; i <= 12; ++i) {
        const float t = float(i) / 12;
        ball.set_position({2 * t, 1.2f + 4 * t * (1 - t) * 2, 8 * t});
        scene.frame(1.0 / 60);
        frame = rig->draw(scene);
    }
    EXPECT_TRUE(render_golden().matches("effects_540x960", frame));
}

} // namespace
} // namespace vorla::test
