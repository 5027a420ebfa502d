/*
 * Pins the order in which a scene frame runs callbacks, routines, tweens, triggers and deferred
 * destruction. The fixture lines up one of each for the next frame, and everything that runs adds
 * a line to a shared journal. Each test advances the scene and compares that journal with the
 * expected sequence.
 */
#include "probe.h"

#include "engine/tween.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::engine;
namespace {

// The line is taken by value because the coroutine outlives the call that made it. The journal is
// only referenced, so it must outlive the routine.
Routine note_after(Journal& journal, std::string line, detail::WaitAwaiter wait) {
    co_await wait;
    journal.push_back(line);
}

Routine note_after_tween(Journal& journal, Tween tween) {
    co_await tween;
    journal.push_back("tween routine");
}

// Everything that can happen in a frame, lined up to happen in the next one.
struct FrameOrderTest : ::testing::Test {
    // Declared before the scene and so destroyed after it, since probes and routines in the scene
    // write to it.
    Journal journal;
    Scene scene;
    GameObject& actor = scene.create("actor");
    Probe& probe = actor.add<Probe>(journal, "actor");
    float value = 0;

    FrameOrderTest() {
        GameObject& tile = scene.create("tile");
        TriggerShape::box(tile, Vec3(1));
        tile.add<Probe>(journal, "tile");
        TriggerShape::sphere(actor, 0.5f);

        probe.start(note_after(journal, "fixed routine", next_fixed_step()));
        // This wait and the tween below both last 0.01 seconds, less than one 0.02 step, so both
        // finish in the first fixed step.
        probe.start(note_after(journal, "seconds routine", wait_seconds(0.01)));
        probe.start(note_after(journal, "end of frame routine", end_of_frame()));
        const Tween t = scene.tweens().launch(&value, &actor, 0.01f, [this](float p) {
            value = p;
            if (p >= 1) journal.push_back("tween done");
        });
        probe.start(note_after_tween(journal, t));

        GameObject& doomed = scene.create("doomed");
        doomed.add<Probe>(journal, "doomed");
        // The object is not freed at once: "doomed free" appears in the next frame, after the
        // updates.
        scene.destroy(doomed);
        // Drops whatever the setup wrote, so the tests see only lines from the frames they run.
        journal.clear();
    }

    // The lines that matter for the order: one of each, first-frame noise left out.
    Journal order() const {
        Journal out;
        for (const auto& line : journal)
            if (line.find("first frame") == std::string::npos && line != "tile fixed" && line != "tile update")
                out.push_back(line);
        return out;
    }
};

TEST_F(FrameOrderTest, FollowsTheFrameOrder) {
    scene.frame(0.02); // holds exactly one fixed step
    EXPECT_EQ(order(), (Journal{"actor fixed", "fixed routine", "tween done", "seconds routine", "tile enter actor",
                                "tween routine", "actor update", "doomed free"}));
    journal.clear();
    // scene.frame does not resume end-of-frame routines; they wait for this separate call.
    scene.end_of_frame();
    EXPECT_EQ(journal, (Journal{"end of frame routine"}));
}

TEST_F(FrameOrderTest, EachFixedStepRunsCallbacksRoutinesTweensTriggersThenTweenWaiters) {
    // Started after the fixture's own routine with the same wait, so it must also resume after it.
    probe.start(note_after(journal, "second fixed routine", next_fixed_step()));
    journal.clear();
    // The second step adds only "actor fixed", since the waits, the tween and the trigger entry
    // are used up in the first. The update still runs once, after both steps.
    scene.frame(0.04); // two fixed steps
    EXPECT_EQ(order(), (Journal{"actor fixed", "fixed routine", "second fixed routine", "tween done", "seconds routine",
                                "tile enter actor", "tween routine", "actor fixed", "actor update", "doomed free"}));
}

TEST_F(FrameOrderTest, FirstFrameComesBeforeTheFirstFixedStepAndUpdate) {
    scene.frame(0.02);
    const Journal actor = lines_of(journal, "actor");
    ASSERT_GE(actor.size(), 3u);
    EXPECT_EQ(actor[0], "actor first frame");
    EXPECT_EQ(actor[1], "actor fixed");
}

} // namespace
} // namespace vorla::test
