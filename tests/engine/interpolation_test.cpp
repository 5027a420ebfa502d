// Drawing between fixed steps: what moves on the 50 Hz steps is drawn where it is between
// the last two, so displays of any rate see it move a little every frame.
#include "probe.h"

#include "engine/tween.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace vorla::test {
using namespace vorla::engine;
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

// Put back at the origin after falling (as the ball is for a new game), then moving on:
// drawn at the new place at once, and from there on, never between the old and the new.
struct Placing {
    bool via_sweep;
    void operator()(GameObject& object) const {
        object.scene().tweens().kill_target(&object);
        object.set_position(Vec3(0));
        if (via_sweep) object.get<TriggerShape>()->restart_sweep();
        else object.restart_pose();
        tween::move_axis(object.scene().tweens(), object, Axis::X, 10, 1).ease(Ease::Linear);
    }
};

class PlaceOnNextStep : public Component {
public:
    explicit PlaceOnNextStep(Placing placing) : placing_(placing) {}
    bool armed = false;

protected:
    void on_fixed_update() override {
        if (std::exchange(armed, false)) placing_(object());
    }

private:
    Placing placing_;
};

TEST(Interpolation, APlacedObjectIsDrawnAtItsNewPlaceAtOnceInAStepOrBetweenFrames) {
    for (bool via_sweep : {false, true}) {
        for (bool in_step : {false, true}) {
            SCOPED_TRACE(testing::Message() << "sweep " << via_sweep << " in step " << in_step);
            Scene scene;
            GameObject& ball = scene.create("ball");
            TriggerShape::sphere(ball, 0.5f);
            auto& placer = ball.add<PlaceOnNextStep>(Placing{via_sweep});
            GameObject& body = scene.create("body", &ball);
            body.set_local_position(Vec3(0, 1, 0));
            tween::move_axis(scene.tweens(), ball, Axis::Y, -20, 1).ease(Ease::Linear);
            run_frames(scene, 30);
            ASSERT_LT(ball.position().y, -5.0f);
            if (in_step) {
                placer.armed = true;
            } else {
                Placing{via_sweep}(ball);
                for (float alpha : {0.0f, 0.5f}) EXPECT_EQ(Vec3(body.interpolated_matrix(alpha)[3]), Vec3(0, 1, 0));
            }
            run_frames(scene, 1, 0.02); // one step, in which it moves 0.2 along x from where it was put
            for (float alpha : {0.0f, 0.5f, 1.0f}) {
                const Vec3 drawn(body.interpolated_matrix(alpha)[3]);
                EXPECT_NEAR(drawn.x, 0.2f * alpha, 1e-5) << alpha;
                EXPECT_NEAR(drawn.y, 1.0f, 1e-5) << alpha;
            }
        }
    }
}

// A card that pops in and fades in over 0.25 s of 50 Hz steps, with a label inside: every
// displayed frame shows it larger and more opaque, at any common display rate.
TEST(Interpolation, WidgetScalesAndTweenedAlphasAdvanceEveryDisplayedFrame) {
    for (double hz : {60.0, 90.0, 120.0, 144.0}) {
        SCOPED_TRACE(hz);
        Scene scene;
        GameObject& card = scene.create("card");
        card.add<Widget>().size = Vec2(800, 600);
        auto& group = card.add<OpacityGroup>();
        GameObject& label = scene.create("label", &card);
        auto& text = label.add<Text>();
        text.size = Vec2(400, 100);
        text.offset = Vec2(0, 200);
        text.color.a = 0;
        run_frames(scene, 3, 1 / hz);
        card.set_local_scale(Vec3(0));
        group.alpha = 0;
        tween::scale_uniform(scene.tweens(), card, 1, 0.25f).ease(Ease::OutQuad);
        tween::value(scene.tweens(), group.alpha, &card, 1, 0.25f).ease(Ease::Linear);
        tween::fade(scene.tweens(), text.color, &label, 1, 0.25f).ease(Ease::Linear);
        struct Drawn {
            float width, y, group, own;
        };
        auto drawn = [&] {
            const float alpha = scene.interpolation();
            const Rect r = layout_rect(text, alpha);
            return Drawn{r.size.x, r.min.y, group_alpha(label, alpha), drawn_channel(text, text.color.a, alpha)};
        };
        Drawn last = drawn();
        bool begun = false; // frames before the first step show it as set
        for (int frame = 0; frame < int(0.24 * hz); ++frame) {
            run_frames(scene, 1, 1 / hz);
            const Drawn now = drawn();
            begun = begun || now.width > 0;
            if (begun) {
                EXPECT_GT(now.width, last.width) << "frame " << frame;
                EXPECT_GT(now.y - last.y, 0.0f) << "the label moves down with the card's growth, frame " << frame;
                EXPECT_GT(now.group, last.group) << "frame " << frame;
                EXPECT_GT(now.own, last.own) << "frame " << frame;
            }
            last = now;
        }
        // Now is exact whatever the frame's share, and so is everything once the tweens end.
        EXPECT_EQ(layout_rect(text, 1).size.x, layout_rect(text).size.x);
        EXPECT_EQ(group_alpha(label, 1), group.alpha);
        run_frames(scene, int(0.1 * hz), 1 / hz);
        for (float alpha : {0.0f, 0.5f}) {
            EXPECT_EQ(layout_rect(text, alpha).size.x, 400.0f);
            EXPECT_EQ(group_alpha(label, alpha), 1.0f);
            EXPECT_EQ(drawn_channel(text, text.color.a, alpha), 1.0f);
        }
    }
}

} // namespace
} // namespace vorla::test
