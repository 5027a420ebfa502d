/*
 * Checks that tweens end exactly on their end values, in the right frame, and stop when killed or
 * when their owner is destroyed. Tests launch a tween on an object or a plain variable, then move
 * time in one of two ways: run_frames goes through the scene and its fixed steps, while advance
 * hands the tween system a time directly. The returned handle tells whether the tween is still
 * active. Tweens write into the test's own variables by reference, so those must outlive them.
 */
#include "probe.h"

#include "engine/tween.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vorla::test {
using namespace vorla::engine;
namespace {

struct TweenTest : ::testing::Test {
    // Comes first because the two references below are taken from it.
    Scene scene;
    TweenSystem& tweens = scene.tweens();
    GameObject& object = scene.create("object");

    // Frames until the tween is over; the frame count it took.
    int frames_until_done(const Tween& t, int limit = 1000) {
        int frames = 0;
        // The limit turns a tween that fails to end into a wrong count instead of an endless loop.
        // The longest run expected here is 480 frames.
        while (t.active() && frames < limit) {
            run_frames(scene, 1);
            ++frames;
        }
        return frames;
    }
};

// Starting values far from the ends, where a + (b - a) * 1 does not land on b.
struct KindCase {
    const char* name;
    std::function<Tween(TweenTest&)> launch;
    std::function<void(TweenTest&)> expect_end;
};

const Color start_colour{0.001f, 40.0f, -3.7f, 0.3f};

// The end checks compare for exact equality with the same literals as the launch. The single axis
// cases also expect the other two components to keep their starting values.
std::vector<KindCase> kind_cases() {
    return {
        {"move x", [](TweenTest& t) { return tween::move_axis(t.tweens, t.object, Axis::X, 0.1f, 0.5f); },
         [](TweenTest& t) { EXPECT_EQ(t.object.position(), Vec3(0.1f, -3.7f, 123.456f)); }},
        {"move y", [](TweenTest& t) { return tween::move_axis(t.tweens, t.object, Axis::Y, 2.5f, 0.5f); },
         [](TweenTest& t) { EXPECT_EQ(t.object.position(), Vec3(40, 2.5f, 123.456f)); }},
        {"move z", [](TweenTest& t) { return tween::move_axis(t.tweens, t.object, Axis::Z, 0.001f, 0.5f); },
         [](TweenTest& t) { EXPECT_EQ(t.object.position(), Vec3(40, -3.7f, 0.001f)); }},
        {"scale", [](TweenTest& t) { return tween::scale(t.tweens, t.object, Vec3(0.1f, 2.5f, 0.001f), 0.5f); },
         [](TweenTest& t) { EXPECT_EQ(t.object.local_scale(), Vec3(0.1f, 2.5f, 0.001f)); }},
        {"scale uniform", [](TweenTest& t) { return tween::scale_uniform(t.tweens, t.object, 0.1f, 0.5f); },
         [](TweenTest& t) { EXPECT_EQ(t.object.local_scale(), Vec3(0.1f)); }},
        {"scale y", [](TweenTest& t) { return tween::scale_y(t.tweens, t.object, 0.1f, 0.5f); },
         [](TweenTest& t) { EXPECT_EQ(t.object.local_scale(), Vec3(40, 0.1f, 123.456f)); }},
        {"rotate",
         [](TweenTest& t) {
             return tween::rotate(t.tweens, t.object, glm::angleAxis(2.5f, glm::normalize(Vec3(1, 2, 3))), 0.5f);
         },
         [](TweenTest& t) { EXPECT_EQ(t.object.rotation(), glm::angleAxis(2.5f, glm::normalize(Vec3(1, 2, 3)))); }},
        {"rotate where the short way ends on the negated quaternion",
         [](TweenTest& t) {
             // The quaternion for 350 degrees has w = cos(175 degrees), about -1, while the start
             // at -1 radian has w of about 0.88. Their dot product is negative, so the short way
             // leads to the negated end. That is the same rotation, but the comparison is by
             // component, so the last step must set the quaternion as it was given.
             return tween::rotate(t.tweens, t.object, glm::angleAxis(glm::radians(350.0f), Vec3(0, 1, 0)), 0.5f);
         },
         [](TweenTest& t) { EXPECT_EQ(t.object.rotation(), glm::angleAxis(glm::radians(350.0f), Vec3(0, 1, 0))); }},
    };
}

TEST_F(TweenTest, EveryTransformKindEndsExactlyOnItsEnd) {
    for (const KindCase& c : kind_cases()) {
        SCOPED_TRACE(c.name);
        // The cases share one object, so each starts from the full transform again and not from
        // where the last one ended.
        object.set_position(Vec3(40, -3.7f, 123.456f));
        object.set_local_scale(Vec3(40, -3.7f, 123.456f));
        object.set_rotation(glm::angleAxis(-1.0f, Vec3(0, 1, 0)));
        const Tween t = c.launch(*this);
        // 0.5 s is 25 steps of 0.02 s, which take 30 frames at 60 a second.
        EXPECT_EQ(frames_until_done(t), 30);
        c.expect_end(*this);
    }
}

TEST_F(TweenTest, ColourFadeAndValueEndExactlyAndKeepToTheirChannels) {
    Color colour = start_colour;
    float amount = 123.456f;
    tween::color(tweens, colour, &object, Color{0.1f, 2.5f, 0.001f, 1}, 0.5f);
    // Runs beside a colour tween whose end has alpha 1. The result of 0.001 shows that only the
    // fade writes the alpha. The three tweens have the same duration, so waiting for this one is
    // enough for the others too.
    const Tween fade = tween::fade(tweens, colour, &object, 0.001f, 0.5f);
    tween::value(tweens, amount, &object, 0.1f, 0.5f);
    frames_until_done(fade);
    EXPECT_EQ(colour, (Color{0.1f, 2.5f, 0.001f, 0.001f}));
    EXPECT_EQ(amount, 0.1f);

    tween::color(tweens, colour, &object, Color{1, 1, 1, 0.5f}, 0.1f);
    frames_until_done(tween::value(tweens, amount, &object, 1, 0.1f));
    EXPECT_EQ(colour.a, 0.001f) << "a colour tween leaves the alpha alone";
}

// Tweens move in fixed steps of 0.02 s: a tween ends in the first step at or past its
// duration, and so in the frame (at 60 a second) that runs that step.
TEST_F(TweenTest, CompletesInTheFirstStepItsDurationIsReached) {
    struct Case {
        float duration;
        int frames;
    };
    for (const Case c :
         {Case{0.25f, 16}, Case{0.5f, 30}, Case{0.75f, 46}, Case{1.0f, 60}, Case{2.0f, 120}, Case{8.0f, 480}}) {
        SCOPED_TRACE(c.duration);
        float v = 0;
        const Tween t = tween::value(tweens, v, &object, 1, c.duration);
        EXPECT_EQ(frames_until_done(t), c.frames);
        EXPECT_EQ(v, 1.0f);
    }
}

// Ease out at half time gives 1 - (1 - 0.5)^2 = 0.75. Calling advance directly keeps the sample at
// exactly 0.5, with no rounding to fixed steps.
TEST_F(TweenTest, DefaultEaseIsQuadraticEaseOut) {
    float v = 0;
    tween::value(tweens, v, nullptr, 1, 1);
    tweens.advance(0.5f);
    EXPECT_FLOAT_EQ(v, 0.75f);
    float linear = 0;
    tween::value(tweens, linear, nullptr, 1, 1).ease(Ease::Linear);
    tweens.advance(0.25f);
    EXPECT_FLOAT_EQ(linear, 0.25f);
}

// At half time each value is 5. The killed one stays there, neither finished nor set back, while
// the others run past their duration of 1 and stop on exactly 10.
TEST_F(TweenTest, KillByIdStopsWithoutCompleting) {
    float a = 0, b = 0, unnamed = 0;
    const Tween ta = tween::value(tweens, a, nullptr, 10, 1).ease(Ease::Linear).id("a");
    tween::value(tweens, b, nullptr, 10, 1).ease(Ease::Linear).id("b");
    tween::value(tweens, unnamed, nullptr, 10, 1).ease(Ease::Linear);
    tweens.advance(0.5f);
    tweens.kill("a");
    tweens.kill(""); // no id is not an id: the unnamed tween plays on
    EXPECT_FALSE(ta.active());
    tweens.advance(1);
    EXPECT_FLOAT_EQ(a, 5);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(unnamed, 10);
    EXPECT_EQ(tweens.active_count(), 0u);
}

// Five tweens are launched and the two calls remove four: the object's move and scale, and the
// colour's two. The colour is named by its own address, as it is a target apart from the object
// that owns its tweens.
TEST_F(TweenTest, KillTargetStopsEveryTweenOfThatTargetOnly) {
    GameObject& other = scene.create("other");
    tween::move_axis(tweens, object, Axis::X, 10, 1);
    tween::scale_uniform(tweens, object, 3, 1);
    tween::move_axis(tweens, other, Axis::X, 10, 1);
    Color colour;
    tween::color(tweens, colour, &object, Color{0, 0, 0, 1}, 1);
    tween::fade(tweens, colour, &object, 0, 1);
    // Six frames are 0.1 s, so the values held below lie between start and end, where a jump in
    // either direction would show.
    run_frames(scene, 6);
    const Vec3 held = object.position();
    const Vec3 scale = object.local_scale();
    const Color colour_held = colour;

    tweens.kill_target(&object);
    tweens.kill_target(&colour);
    EXPECT_EQ(tweens.active_count(&object), 0u);
    EXPECT_EQ(tweens.active_count(), 1u);
    run_frames(scene, 60);
    EXPECT_EQ(object.position(), held);
    EXPECT_EQ(object.local_scale(), scale);
    EXPECT_EQ(colour, colour_held);
    EXPECT_EQ(other.position().x, 10);
}

// One way takes 0.5 s, so the value is 4 at 0.5 s, back at 0 at 1 s, and at 1.125 s a quarter of
// the way up again. The long loop adds 100 s, about a hundred round trips, to show that it neither
// ends nor drifts out of the range 0 to 4.
TEST_F(TweenTest, YoyoForeverGoesToTheEndAndBackAndNeverCompletes) {
    float v = 0;
    const Tween t = tween::value(tweens, v, nullptr, 4, 0.5f).ease(Ease::Linear).yoyo_forever();
    const std::vector<std::pair<float, float>> samples{{0.25f, 2}, {0.25f, 4}, {0.25f, 2}, {0.25f, 0}, {0.125f, 1}};
    for (auto [dt, expected] : samples) {
        tweens.advance(dt);
        EXPECT_FLOAT_EQ(v, expected);
    }
    for (int i = 0; i < 6000; ++i) tweens.advance(1.0f / 60);
    EXPECT_TRUE(t.active());
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 4);
}

// Destroying the parent must also end the child's tween, and both must be gone before another
// frame runs. The plain value counts as the object's because the object was passed as its owner.
TEST_F(TweenTest, DestroyingTheOwnerKillsItsTweensWithNoFurtherStep) {
    GameObject& child = scene.create("child", &object);
    float v = 0;
    tween::value(tweens, v, &object, 1, 1);
    tween::move_axis(tweens, child, Axis::Y, 5, 1); // would touch a freed object if it lived on
    run_frames(scene, 3);
    const float held = v;
    scene.destroy(object);
    EXPECT_EQ(tweens.active_count(), 0u);
    run_frames(scene, 10);
    EXPECT_EQ(v, held);
}

// Destroying only marks the object until the next frame frees it, so the reference can still be
// passed here. The launch must notice the mark and hand back an inactive handle, or the tween
// would outlive its object.
TEST_F(TweenTest, ATweenLaunchedOnADestroyedObjectDoesNothing) {
    scene.destroy(object);
    const Tween t = tween::move_axis(tweens, object, Axis::X, 5, 1);
    EXPECT_FALSE(t.active());
    EXPECT_EQ(tweens.active_count(), 0u);
    run_frames(scene, 5); // the object is freed in the first of these
}

TEST_F(TweenTest, TweensOnDifferentAxesOfOneObjectCombine) {
    object.set_position(Vec3(1, 2, 3));
    tween::move_axis(tweens, object, Axis::X, 5, 0.5f).ease(Ease::Linear);
    const Tween z = tween::move_axis(tweens, object, Axis::Z, 13, 1).ease(Ease::Linear);
    run_frames(scene, 15); // 0.25 s: 12 steps
    // After 0.24 s x is at 1 + 4 * 0.48 = 2.92 and z at 3 + 2.4 = 5.4. Each tween writes its own
    // axis only; if it wrote the whole position, one would undo the other.
    EXPECT_NEAR(object.position().x, 1 + 4 * 0.24f / 0.5f, 1e-4);
    EXPECT_NEAR(object.position().z, 3 + 10 * 0.24f, 1e-4);
    frames_until_done(z);
    EXPECT_EQ(object.position(), Vec3(5, 2, 13));
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEndInTheNextAdvance) {
    // A negative duration is treated like zero: one advance lands on the end and completes the
    // tween.
    for (float duration : {0.0f, -1.0f}) {
        float v = 2;
        const Tween t = tween::value(tweens, v, nullptr, 7, duration);
        EXPECT_EQ(v, 2) << "nothing moves before the frame's tweens advance";
        tweens.advance(1.0f / 60);
        EXPECT_EQ(v, 7);
        EXPECT_FALSE(t.active());
    }
}

TEST_F(TweenTest, AHandleOfAFinishedTweenDoesNothing) {
    float v = 0;
    Tween t = tween::value(tweens, v, nullptr, 1, 0.1f);
    tweens.advance(1);
    // The tween ended in the advance above, so these calls reach nothing. In particular, asking
    // for an endless yoyo must not bring it back to life.
    t.ease(Ease::InBack).id("late").yoyo_forever();
    EXPECT_FALSE(t.active());
    EXPECT_EQ(tweens.active_count(), 0u);
    // A handle made without a launch belongs to no tween and may still be asked.
    EXPECT_FALSE(Tween{}.active());
}

} // namespace
} // namespace vorla::test
