// Tweens of objects nobody looks at in a step leave their channels unwritten until something
// reads or changes the object; what it then reads, and where it is drawn, must be what writing
// them in every step would have given. The reference writes every step: a tween system
// advanced by hand, outside any scene's step.
#include "probe.h"

#include "engine/tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vorla::test {
using namespace vorla::engine;
namespace {

constexpr float step = 0.02f;

// The same object in two scenes: one run in fixed steps, one advanced by hand.
struct Twin {
    Scene scene;
    GameObject& track = scene.create("track");
    GameObject& tile = scene.create("tile", &track);
    GameObject& volume = scene.create("volume", &tile);
    Twin() {
        tile.set_local_position(Vec3(1, 40, 200));
        TriggerShape::box(volume, Vec3(1));
    }
};

struct UnseenCase {
    const char* name;
    std::function<void(Twin&)> launch;
    // Between steps, after step `n` (1-based) of the run in steps and of the reference.
    std::function<void(Twin&, int n)> between = nullptr;
};

std::vector<UnseenCase> unseen_cases() {
    return {
        {"a drop along y", [](Twin& t) { tween::move_axis(t.scene.tweens(), t.tile, Axis::Y, -0.13f, 1.3f); }},
        {"a slide along x with an ease",
         [](Twin& t) { tween::move_axis(t.scene.tweens(), t.tile, Axis::X, -2, 0.7f).ease(Ease::InOutSine); }},
        {"a growth along x and z", [](Twin& t) { tween::scale(t.scene.tweens(), t.tile, Vec3(1.3f, 1, 1.3f), 0.2f); }},
        {"a drop and a growth at once",
         [](Twin& t) {
             tween::move_axis(t.scene.tweens(), t.tile, Axis::Y, -0.13f, 0.9f).ease(Ease::OutCubic);
             tween::scale(t.scene.tweens(), t.tile, Vec3(0.8f, 1, 0.8f), 0.2f);
         }},
        {"a second growth launched over the first: the later one wins",
         [](Twin& t) { tween::scale(t.scene.tweens(), t.tile, Vec3(1.3f, 1, 1.3f), 0.4f); },
         [](Twin& t, int n) {
             if (n == 5) tween::scale(t.scene.tweens(), t.tile, Vec3(1), 0.2f);
         }},
        {"a slide forever, back and forth",
         [](Twin& t) { tween::move_axis(t.scene.tweens(), t.tile, Axis::X, 3, 0.25f).yoyo_forever(); }},
        {"a drop stopped half way keeps the place of its last step",
         [](Twin& t) { tween::move_axis(t.scene.tweens(), t.tile, Axis::Y, 0, 1).id("drop"); },
         [](Twin& t, int n) {
             if (n == 20) t.scene.tweens().kill("drop");
         }},
        {"the track leaves the origin under a drop: the rest goes through its frame",
         [](Twin& t) { tween::move_axis(t.scene.tweens(), t.tile, Axis::Y, 0, 1); },
         [](Twin& t, int n) {
             if (n == 12) t.track.set_local_position(Vec3(0.25f, 2, 0));
         }},
    };
}

struct Sample {
    Vec3 position;
    Vec3 scale;
    Vec3 volume;
};

Sample sample(const Twin& t) { return {t.tile.position(), t.tile.local_scale(), t.volume.position()}; }

TEST(UnseenTween, ReadsAsIfWrittenInEveryStepWheneverItIsLookedAt) {
    for (const UnseenCase& c : unseen_cases()) {
        SCOPED_TRACE(c.name);
        // Looked at after every step, after every seventh, or only at the end.
        for (int every : {1, 7, 60}) {
            SCOPED_TRACE(every);
            Twin run;
            Twin reference;
            c.launch(run);
            c.launch(reference);
            for (int n = 1; n <= 60; ++n) {
                run_frames(run.scene, 1, run.scene.fixed_step());
                reference.scene.tweens().advance(step);
                if (c.between) {
                    c.between(run, n);
                    c.between(reference, n);
                }
                if (n % every != 0) continue;
                const Sample got = sample(run), want = sample(reference);
                ASSERT_EQ(got.position, want.position) << "step " << n;
                ASSERT_EQ(got.scale, want.scale) << "step " << n;
                ASSERT_EQ(got.volume, want.volume) << "step " << n;
            }
        }
    }
}

// Drawn between its last two steps' places as if each step had written it: the blend of the
// reference's values after the last step but one and after the last.
TEST(UnseenTween, IsDrawnBetweenTheValuesOfItsLastTwoSteps) {
    Twin run;
    Twin reference;
    for (Twin* t : {&run, &reference}) {
        tween::move_axis(t->scene.tweens(), t->tile, Axis::Y, -0.13f, 1.3f).ease(Ease::OutCubic);
        tween::scale(t->scene.tweens(), t->tile, Vec3(1.3f, 1, 1.3f), 0.9f);
    }
    Sample before = sample(reference);
    const double frame = 1.0 / 144;
    int steps = 0;
    for (int f = 1; f <= 150; ++f) {
        run_frames(run.scene, 1, frame);
        while (steps < static_cast<int>(run.scene.steps_done())) {
            before = sample(reference);
            reference.scene.tweens().advance(step);
            ++steps;
        }
        // Not every frame: what was left unwritten over several steps is drawn right too. In
        // its first step it has no earlier place (made before it) and is drawn where it is.
        if (f % 5 != 0 || steps < 2) continue;
        const float alpha = run.scene.interpolation();
        const Sample after = sample(reference);
        const Mat4 drawn = run.tile.interpolated_matrix(alpha);
        EXPECT_NEAR(drawn[3].y, glm::mix(before.position.y, after.position.y, alpha), 1e-5f) << "frame " << f;
        EXPECT_NEAR(drawn[0].x, glm::mix(before.scale.x, after.scale.x, alpha), 1e-5f) << "frame " << f;
    }
}

// A tile growing far ahead along z: its trigger's range is kept as the reach of the growth,
// and the ball waiting beyond its first edge is met in the step the grown box first reaches
// it, as when every step works the bounds out.
TEST(UnseenTween, AGrowingTileFarAheadMeetsTheBallInTheStepItReachesIt) {
    for (const Vec3 to : {Vec3(1, 1, 3), Vec3(1, 1, 0.2f)}) {
        SCOPED_TRACE(to.z);
        Journal journal;
        Twin run;
        Twin reference;
        auto& probe = run.volume.add<Probe>(journal, "tile");
        run.tile.set_local_position(Vec3(0, 0, 200));
        reference.tile.set_local_position(Vec3(0, 0, 200));
        GameObject& ball = run.scene.create("ball");
        TriggerShape::sphere(ball, 0.25f);
        // Beyond the box's edge now; within the grown box's, or the shrunk one's never.
        ball.set_position(Vec3(0, 0, 200.9f));
        run_frames(run.scene, 2, run.scene.fixed_step());
        ASSERT_EQ(probe.enters, 0);
        tween::scale(run.scene.tweens(), run.tile, to, 1).ease(Ease::InQuad);
        tween::scale(reference.scene.tweens(), reference.tile, to, 1).ease(Ease::InQuad);
        int expected = 0, met = 0;
        for (int n = 1; n <= 60; ++n) {
            run_frames(run.scene, 1, run.scene.fixed_step());
            reference.scene.tweens().advance(step);
            const ShapeBounds box = reference.volume.get<TriggerShape>()->world_bounds();
            if (!expected && box.max_z() + 0.25f >= 200.9f) expected = n;
            if (!met && probe.enters > 0) met = n;
        }
        EXPECT_EQ(met, expected);
        if (to.z > 1) {
            EXPECT_GT(met, 0);
        }
    }
}

} // namespace
} // namespace vorla::test
