// Drawing between fixed steps: what moves on the 50 Hz steps is drawn where it is between
// the last two, so displays of any rate see it move a little every frame.
#include "probe.h"

#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorla::engine::test {
namespace {

// One unit along x every fixed step: 50 units a second, as steering moves the ball.
class Stepper : public Component {
protected:
    void on_fixed_update() override {
        Vec3 p = object().local_position();
        p.x += 1;
        object().set_local_position(p);
    }
};

float drawn_x(const Scene& scene, const GameObject& object) {
    return object.interpolated_matrix(scene.interpolation())[3].x;
}

TEST(Interpolation, EveryFrameAdvancesByItsShareOfTheMotionAtCommonDisplayRates) {
    for (double hz : {60.0, 90.0, 120.0, 144.0}) {
        SCOPED_TRACE(hz);
        Scene scene;
        GameObject& parent = scene.create("parent");
        GameObject& stepper = scene.create("stepper", &parent);
        stepper.add<Stepper>();
        // A tween on the parent adds its own steady motion on the same steps.
        tween::move_axis(scene.tweens(), parent, Axis::X, 100, 4).ease(Ease::Linear);
        run_frames(scene, 10, 1 / hz);
        float last = drawn_x(scene, stepper);
        for (int frame = 0; frame < int(hz); ++frame) {
            run_frames(scene, 1, 1 / hz);
            const float alpha = scene.interpolation();
            ASSERT_GE(alpha, 0.0f);
            ASSERT_LE(alpha, 1.0f);
            const float x = drawn_x(scene, stepper);
            // 50 units a second from the steps and 25 from the tween.
            EXPECT_NEAR(x - last, 75 / hz, 1e-3) << "frame " << frame;
            last = x;
        }
    }
}

TEST(Interpolation, AnObjectIsDrawnWhereItIsWhenItHasNoEarlierPlace) {
    Scene scene;
    run_frames(scene, 3);
    GameObject& parent = scene.create("parent");
    parent.set_position(Vec3(0, 0, 30));
    GameObject& made = scene.create("made", &parent);
    made.set_local_position(Vec3(4, 0, 0));
    run_frames(scene, 1, 0.02); // one step: the first it takes part in
    EXPECT_EQ(Vec3(made.interpolated_matrix(0)[3]), Vec3(4, 0, 30)) << "not drawn flying in from the origin";

    GameObject& other = scene.create("other");
    other.set_position(Vec3(-10, 0, 0));
    run_frames(scene, 2, 0.02);
    made.set_parent(&other); // the world place stays, the parent's frame changes
    run_frames(scene, 1, 0.02);
    EXPECT_EQ(Vec3(made.interpolated_matrix(0)[3]), Vec3(4, 0, 30)) << "not drawn from its old parent's frame";
}

TEST(Interpolation, AStillObjectIsDrawnWhereItIs) {
    Scene scene;
    GameObject& still = scene.create("still");
    still.set_position(Vec3(1, 2, 3));
    run_frames(scene, 5);
    for (float alpha : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(Vec3(still.interpolated_matrix(alpha)[3]), Vec3(1, 2, 3));
}

} // namespace
} // namespace vorla::engine::test
