/*
 * Checks when routines started on a component first run, resume and end, by comparing what they
 * record with the expected order. Small coroutines append lines to a journal, or store the frame
 * or step they woke in, while each test starts them, runs frames and compares. A body runs inside
 * start() up to its first wait, so several tests clear the journal right after starting. Frames of
 * 1/60 s run over fixed steps of 0.02 s: frame 1 has no step, frame 2 has the first, and three
 * frames make two.
 */
#include "probe.h"

#include "engine/routine.h"
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace vorla::test {
using namespace vorla::engine;
namespace {

// Notes "<tag> <i>" before each of `count` waits, then "<tag> end".
Routine steps(Journal& journal, std::string tag, int count, detail::WaitAwaiter wait) {
    for (int i = 0; i < count; ++i) {
        journal.push_back(tag + " " + std::to_string(i));
        co_await wait;
    }
    journal.push_back(tag + " end");
}

// Has no exit of its own, so a test must stop it or end its object. The tag is taken by value and
// lives in the coroutine; the journal is a reference and must outlive it.
Routine forever(Journal& journal, std::string tag) {
    for (int i = 0;; ++i) {
        journal.push_back(tag + " " + std::to_string(i));
        co_await next_fixed_step();
    }
}

// Member order matters: the scene is declared after the journal and so destroyed before it, as
// routines still running refer to the journal. host and owner are made from the scene and must
// follow it.
struct RoutineTest : ::testing::Test {
    Journal journal;
    Scene scene;
    GameObject& host = scene.create("host");
    Component& owner = host.add<Component>();

    std::size_t running(const Component& c, std::string_view name) { return scene.scheduler().running_count(c, name); }
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndTheRestAtItsWaits) {
    owner.start("r", steps(journal, "r", 2, next_fixed_step()));
    EXPECT_EQ(journal, (Journal{"r 0"}));
    EXPECT_EQ(running(owner, "r"), 1u);

    run_frames(scene, 10);
    EXPECT_EQ(journal, (Journal{"r 0", "r 1", "r end"}));
    EXPECT_EQ(running(owner, "r"), 0u);
}

TEST_F(RoutineTest, StopByNameEndsOnlyThatComponentsRoutinesOfThatName) {
    Component& neighbour = host.add<Component>();
    owner.start("spin", forever(journal, "owner-spin-a"));
    // A second start under the same name leaves the first running, and the one stop() has to end
    // both.
    owner.start("spin", forever(journal, "owner-spin-b"));
    owner.start("hop", forever(journal, "owner-hop"));
    owner.start(forever(journal, "owner-unnamed"));
    neighbour.start("spin", forever(journal, "neighbour-spin"));
    journal.clear();

    owner.stop("spin");
    EXPECT_EQ(running(owner, "spin"), 0u);
    EXPECT_EQ(running(owner, "hop"), 1u);
    EXPECT_EQ(running(owner, ""), 1u);
    EXPECT_EQ(running(neighbour, "spin"), 1u);

    run_frames(scene, 3); // two fixed steps
    EXPECT_TRUE(lines_of(journal, "owner-spin").empty());
    EXPECT_EQ(lines_of(journal, "owner-hop"), (Journal{"owner-hop 1", "owner-hop 2"}));
    EXPECT_EQ(lines_of(journal, "owner-unnamed").size(), 2u);
    EXPECT_EQ(lines_of(journal, "neighbour-spin").size(), 2u);
}

// Stops itself by name in the middle of a step, after `waits_first` earlier waits.
Routine stops_itself(Journal& journal, Component& self, int waits_first) {
    for (int i = 0; i < waits_first; ++i) co_await next_fixed_step();
    journal.push_back("before stop");
    self.stop("me");
    journal.push_back("after stop");
    co_await next_fixed_step();
    journal.push_back("resumed");
}

TEST_F(RoutineTest, SelfStopRunsOnToTheNextWaitThenNeverResumes) {
    // With 0 earlier waits the stop comes while start() is still running the first step, with 2
    // while the scheduler is resuming the routine. Both must behave alike: the code runs on to its
    // next co_await and is dropped there.
    for (int waits_first : {0, 2}) {
        SCOPED_TRACE(waits_first);
        journal.clear();
        owner.start("me", stops_itself(journal, owner, waits_first));
        run_frames(scene, 10);
        EXPECT_EQ(journal, (Journal{"before stop", "after stop"}));
        EXPECT_EQ(running(owner, "me"), 0u);
    }
}

Routine stops_after_a_step(Journal& journal, Component& target) {
    co_await next_fixed_step();
    journal.push_back("stopping");
    target.stop("early");
    target.stop("late");
}

TEST_F(RoutineTest, StoppedByAnotherRoutineOfTheSamePass) {
    // Resumed in start order: "early" has had its turn in the step, "late" has not.
    owner.start("early", forever(journal, "early"));
    owner.start("stopper", stops_after_a_step(journal, owner));
    owner.start("late", forever(journal, "late"));
    journal.clear();

    run_frames(scene, 10);
    // "late" is still due in this step when it is stopped, so the pass must skip it and no "late
    // 1" appears. "stopper" ends by itself, which leaves none running.
    EXPECT_EQ(journal, (Journal{"early 1", "stopping"}));
    EXPECT_EQ(scene.scheduler().running_count(), 0u);
}

// Turns, after `seconds`, to a wait of another kind: `then` once, or for ever.
Routine switches_wait(Journal& journal, std::string tag, double seconds, detail::WaitAwaiter then, bool again) {
    co_await wait_seconds(seconds);
    for (int i = 0;; ++i) {
        journal.push_back(tag + " " + std::to_string(i));
        if (i > 0 && !again) co_return;
        co_await then;
    }
}

TEST_F(RoutineTest, RoutinesDueTogetherResumeInStartOrderWhenEverTheyBeganToWait) {
    // "first" turns to fixed steps (and "once" to the end of the frame) only after "second"
    // and "third" waited so: in each later pass they still come first, as they were started.
    for (const auto then : {next_fixed_step(), end_of_frame()}) {
        SCOPED_TRACE(static_cast<int>(then.kind));
        journal.clear();
        Component& c = scene.create("c").add<Component>();
        c.start(switches_wait(journal, "first", 0.05, then, true));
        c.start(switches_wait(journal, "once", 0.05, then, false));
        c.start(switches_wait(journal, "second", 0, then, true));
        c.start(switches_wait(journal, "third", 0, then, true));
        // With fixed steps, "second" and "third" write 0, 1 and 2 in steps 1 to 3. The 0.05 s
        // waits end in step 3 (0.06 s), where "first" and "once" write 0. Step 4 is the first pass
        // in which all four wait alike: "first 1", "once 1", "second 3", "third 3".
        run_frames(scene, 8);
        // Drops all lines before that first common pass. Without a "first 1" the journal becomes
        // empty, and the size check ends the test before the range below reads past the end.
        journal.erase(journal.begin(), std::find(journal.begin(), journal.end(), "first 1"));
        ASSERT_GE(journal.size(), 8u);
        EXPECT_EQ(Journal(journal.begin(), journal.begin() + 8),
                  (Journal{"first 1", "once 1", "second 3", "third 3", "first 2", "second 4", "third 4", "first 3"}));
        // Ends this round's endless routines, which would otherwise write into the next round's
        // journal.
        c.object().set_active(false);
        run_frames(scene, 1);
    }
}

Routine stops_by_name(Journal& journal, Component& c, std::string name) {
    journal.push_back("inner stops " + name);
    c.stop(name);
    co_await next_fixed_step();
    journal.push_back("inner resumed");
}

Routine starts_inner(Journal& journal, Component& c, Routine inner) {
    journal.push_back("outer begins");
    // A Routine runs nothing until it is started: the inner one was built before the outer began,
    // yet "inner 0" comes after "outer begins". start() returns once the inner one reaches its
    // first wait.
    c.start("inner", std::move(inner));
    journal.push_back("outer continues");
    co_await next_fixed_step();
    journal.push_back("outer resumed");
}

TEST_F(RoutineTest, NestedStartRunsTheInnerFirstStepBeforeTheOuterGoesOn) {
    owner.start("outer", starts_inner(journal, owner, steps(journal, "inner", 1, next_fixed_step())));
    EXPECT_EQ(journal, (Journal{"outer begins", "inner 0", "outer continues"}));

    run_frames(scene, 5);
    // The inner routine reached its wait first, but the outer one was started first and so resumes
    // first.
    EXPECT_EQ(journal, (Journal{"outer begins", "inner 0", "outer continues", "outer resumed", "inner end"}));
}

TEST_F(RoutineTest, InnerRoutineStopsTheOuterOneWhileItRuns) {
    // The outer routine is not waiting when it is stopped: it is further up the call stack, inside
    // its own call to start(). It runs on to its next wait and is dropped there.
    owner.start("outer", starts_inner(journal, owner, stops_by_name(journal, owner, "outer")));
    EXPECT_EQ(journal, (Journal{"outer begins", "inner stops outer", "outer continues"}));
    EXPECT_EQ(running(owner, "outer"), 0u);

    run_frames(scene, 5);
    EXPECT_EQ(journal.back(), "inner resumed");
    EXPECT_TRUE(lines_of(journal, "outer resumed").empty());
}

enum class Ending { DestroyObject, DestroyParent, DeactivateObject, DeactivateParent };

// The enum's value is the index, so both lists must keep the same order. The results become test
// names and must differ.
std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
    const char* names[] = {"DestroyObject", "DestroyParent", "DeactivateObject", "DeactivateParent"};
    return names[static_cast<int>(info.param)];
}

struct RoutineEndingTest : RoutineTest, ::testing::WithParamInterface<Ending> {};

TEST_P(RoutineEndingTest, RoutinesDieWithTheirObject) {
    GameObject& parent = scene.create("parent");
    host.set_parent(&parent);
    owner.start("spin", forever(journal, "spin"));
    owner.start(steps(journal, "wait", 1, wait_seconds(0.1)));
    owner.start(steps(journal, "end", 1, end_of_frame()));
    journal.clear();

    switch (GetParam()) {
    case Ending::DestroyObject: scene.destroy(host); break;
    case Ending::DestroyParent: scene.destroy(parent); break;
    case Ending::DeactivateObject: host.set_active(false); break;
    case Ending::DeactivateParent: parent.set_active(false); break;
    }
    // Counted before another frame runs, so the routines must go within the call above. The 20
    // frames that follow last a third of a second, well past the 0.1 s wait.
    EXPECT_EQ(scene.scheduler().running_count(), 0u);
    run_frames(scene, 20);
    // front() is evaluated only if the check fails, when the journal does have a line.
    EXPECT_TRUE(journal.empty()) << journal.front();
}

INSTANTIATE_TEST_SUITE_P(Endings, RoutineEndingTest,
                         ::testing::Values(Ending::DestroyObject, Ending::DestroyParent, Ending::DeactivateObject,
                                           Ending::DeactivateParent),
                         ending_name);

TEST_F(RoutineTest, ReactivatingDoesNotReviveButADisabledComponentKeepsItsRoutines) {
    owner.start("spin", forever(journal, "spin"));
    host.set_active(false);
    host.set_active(true);
    EXPECT_EQ(running(owner, "spin"), 0u);

    owner.start("spin", forever(journal, "spin"));
    owner.set_enabled(false);
    journal.clear();
    run_frames(scene, 3);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(RoutineTest, NothingStartsOnAnInactiveOrDestroyedObject) {
    host.set_active(false);
    owner.start("spin", forever(journal, "inactive"));
    host.set_active(true);
    EXPECT_EQ(running(owner, "spin"), 0u);

    scene.destroy(host);
    // Has to come before the next frame runs; after that, `owner` and `host` refer to freed
    // objects.
    owner.start("spin", forever(journal, "destroyed"));
    EXPECT_EQ(running(owner, "spin"), 0u);
    run_frames(scene, 5); // the component is freed in the first of these
    EXPECT_TRUE(journal.empty());
}

// Ends the game from inside its own step: destroys its object, then still uses it.
Routine destroys_own_object(Journal& journal, Component& self) {
    co_await next_fixed_step();
    // The object and this component outlive the call, so `self` can be used up to the next wait.
    // The routine is not resumed after it, so "resumed" is never written.
    self.scene().destroy(self.object());
    journal.push_back("still here: " + self.object().name());
    co_await next_fixed_step();
    journal.push_back("resumed");
}

TEST_F(RoutineTest, DestroyingItsOwnObjectFinishesTheStepSafely) {
    owner.start("boost", destroys_own_object(journal, owner));
    run_frames(scene, 10);
    EXPECT_EQ(journal, (Journal{"still here: host"}));
    EXPECT_EQ(scene.find("host"), nullptr);
    EXPECT_TRUE(scene.objects().empty());
}

Routine note_frame_after(Scene& scene, detail::WaitAwaiter wait, std::uint64_t& frame) {
    co_await wait;
    frame = scene.frame_count();
}

struct SecondsCase {
    double dt;
    int frames_before; // frames run before the routine starts
    double seconds;
    std::uint64_t frame; // the frame that runs the first fixed step at or after the time
};

std::string seconds_case_name(const ::testing::TestParamInfo<SecondsCase>& info) {
    const SecondsCase& c = info.param;
    return "Fps" + std::to_string(std::lround(1 / c.dt)) + "After" + std::to_string(c.frames_before) + "Wait" +
           std::to_string(std::lround(c.seconds * 1000)) + "ms";
}

struct WaitSecondsTest : ::testing::TestWithParam<SecondsCase> {};

TEST_P(WaitSecondsTest, ResumesInTheFirstFixedStepAtOrAfterTheTime) {
    const SecondsCase c = GetParam();
    Scene scene;
    Component& owner = scene.create("host").add<Component>();
    run_frames(scene, c.frames_before, c.dt);
    std::uint64_t resumed = 0;
    owner.start(note_frame_after(scene, wait_seconds(c.seconds), resumed));
    // Runs three frames past the expected one, so a slightly late resume is reported with its
    // frame and not as 0. `c.frame` counts from the scene's beginning, hence the subtraction.
    run_frames(scene, static_cast<int>(c.frame) + 3 - c.frames_before, c.dt);
    EXPECT_EQ(resumed, c.frame);
}

// At 1/60 s, a wait of 0.25 s ends in step 13 (0.26 s), which falls in frame 16 (0.267 s). A wait
// of 1.0 s ends exactly on step 50 and frame 60, so rounding must not push that step into frame
// 61.
INSTANTIATE_TEST_SUITE_P(Frames, WaitSecondsTest,
                         ::testing::Values(SecondsCase{frame_60, 0, 0.0, 2}, SecondsCase{frame_60, 0, 0.01, 2},
                                           SecondsCase{frame_60, 0, 0.02, 2}, SecondsCase{frame_60, 0, 0.25, 16},
                                           SecondsCase{frame_60, 0, 1.0, 60}, SecondsCase{frame_60, 0, 1.5, 90},
                                           SecondsCase{frame_60, 15, 0.25, 30}, SecondsCase{frame_60, 30, 0.5, 60},
                                           SecondsCase{1.0 / 30, 0, 0.1, 3}, SecondsCase{0.02, 0, 0.1, 5},
                                           SecondsCase{0.1, 0, 0.3, 3}),
                         seconds_case_name);

struct FixedStepCase {
    std::string name;
    std::vector<double> dts; // repeated for one second of game time
    std::vector<int> steps_per_frame;
};

Routine note_fixed_steps(Scene& scene, std::map<std::uint64_t, int>& per_frame, std::vector<double>& times) {
    for (;;) {
        co_await next_fixed_step();
        ++per_frame[scene.frame_count()];
        times.push_back(scene.time());
    }
}

struct FixedStepTest : ::testing::TestWithParam<FixedStepCase> {};

TEST_P(FixedStepTest, ResumesOncePerFixedStepFiftyTimesASecond) {
    const FixedStepCase c = GetParam();
    Scene scene;
    Component& owner = scene.create("host").add<Component>();
    std::map<std::uint64_t, int> per_frame;
    std::vector<double> times;
    owner.start(note_fixed_steps(scene, per_frame, times));

    double elapsed = 0;
    std::set<int> seen;
    // The margin avoids an extra frame when a sum such as 60 times 1/60 comes out just under 1.
    for (std::size_t i = 0; elapsed < 1 - 1e-9; ++i) {
        const double dt = c.dts[i % c.dts.size()];
        elapsed += dt;
        run_frames(scene, 1, dt);
        // operator[] inserts a 0 for a frame that resumed nothing, which is how 0 gets into
        // `seen`.
        seen.insert(per_frame[scene.frame_count()]);
    }
    ASSERT_EQ(times.size(), 50u);
    for (std::size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], 0.02 * (k + 1), 1e-9);
    EXPECT_EQ(seen, std::set<int>(c.steps_per_frame.begin(), c.steps_per_frame.end()));
}

// With the uneven pair, frames end at 8.3, 33.3, 41.7, 66.7, 75 and 100 ms, so 0, 1, 1, 1, 0 and 2
// steps fall due: the set {0, 1, 2}.
INSTANTIATE_TEST_SUITE_P(Rates, FixedStepTest,
                         ::testing::Values(FixedStepCase{"Fps60", {frame_60}, {0, 1}},
                                           FixedStepCase{"Fps30", {1.0 / 30}, {1, 2}},
                                           FixedStepCase{"Fps60Uneven", {1.0 / 120, 1.0 / 40}, {0, 1, 2}},
                                           FixedStepCase{"Fps10", {0.1}, {5}}),
                         [](const auto& info) { return info.param.name; });

// A chain of timed pieces, each a tween or a wait of the given length.
struct Piece {
    bool tween;
    float seconds;
};

// The pieces are taken by value because the loop refers to them across its waits, so the coroutine
// must own them.
Routine chain(Scene& scene, GameObject& host, std::vector<Piece> pieces, std::vector<std::uint64_t>& ends) {
    for (const Piece& piece : pieces) {
        if (piece.tween) co_await tween::move_axis(scene.tweens(), host, Axis::X, host.position().x + 1, piece.seconds);
        else co_await wait_seconds(piece.seconds);
        ends.push_back(scene.steps_done());
    }
}

struct ChainCase {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<std::uint64_t> ends; // the fixed step each piece ends in
};

struct ChainTest : ::testing::TestWithParam<ChainCase> {};

// Each piece ends in the first step at or after its own start plus its length, its start
// being when the piece before was due to end: the steps never add their rounding up.
TEST_P(ChainTest, EachPieceEndsAtTheSumOfTheLengthsSoFarAtEveryFrameRate) {
    const ChainCase& c = GetParam();
    for (double fps : {60.0, 30.0, 144.0, 10.0}) {
        SCOPED_TRACE(fps);
        Scene scene;
        GameObject& host = scene.create("host");
        Component& owner = host.add<Component>();
        std::vector<std::uint64_t> ends;
        owner.start(chain(scene, host, c.pieces, ends));
        run_frames(scene, static_cast<int>(fps * 8), 1 / fps);
        EXPECT_EQ(ends, c.ends);
    }
}

// For two pieces of 0.25 s, the sums 0.25 and 0.5 s end in steps 13 and 25; counting the second
// from step 13 (0.26 s) would give 26. MoverCycle sums to 0.25, 1.25, 1.5 and 4.5 s: steps 13, 63,
// 75 and 225.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainTest,
    ::testing::Values(
        ChainCase{"HopRiseAndFall", {{true, 0.25f}, {true, 0.25f}}, {13, 25}},
        ChainCase{"ShortHop", {{true, 0.15f}, {true, 0.15f}}, {8, 15}},
        ChainCase{"EndCard", {{false, 1.25f}, {false, 0.3f}}, {63, 78}},
        ChainCase{"MoverCycle", {{true, 0.25f}, {false, 1}, {true, 0.25f}, {false, 3}}, {13, 63, 75, 225}},
        ChainCase{"TwoTurns", {{true, 0.25f}, {false, 3}, {true, 0.25f}, {false, 3}}, {13, 163, 175, 325}}),
    [](const auto& info) { return std::string(info.param.name); });

Routine twice_at_end_of_frame(Journal& journal) {
    co_await end_of_frame();
    journal.push_back("first");
    // Asked for during the end-of-frame pass itself, so it must be left for the next frame's pass
    // and not served in this one.
    co_await end_of_frame();
    journal.push_back("second");
}

TEST_F(RoutineTest, EndOfFrameResumesAfterTheFrameOncePerFrame) {
    owner.start(twice_at_end_of_frame(journal));
    scene.frame(frame_60);
    EXPECT_TRUE(journal.empty());
    scene.end_of_frame();
    EXPECT_EQ(journal, (Journal{"first"}));
    scene.frame(frame_60);
    scene.end_of_frame();
    EXPECT_EQ(journal, (Journal{"first", "second"}));
}

Routine await_tween(Scene& scene, Tween tween, std::uint64_t& frame, float& seen, const float& value) {
    co_await tween;
    frame = scene.frame_count();
    seen = value;
}

TEST_F(RoutineTest, AwaitingATweenResumesInTheFrameItCompletes) {
    float value = 0;
    const Tween t = tween::value(scene.tweens(), value, &host, 1, 1.0f);
    std::uint64_t frame = 0;
    float seen = -1;
    owner.start(await_tween(scene, t, frame, seen, value));
    run_frames(scene, 70);
    // One second ends in step 50, in frame 60. The end value is already written when the routine
    // resumes.
    EXPECT_EQ(frame, 60u);
    EXPECT_EQ(seen, 1.0f);
}

TEST_F(RoutineTest, AwaitingATweenResumesWhenItIsKilled) {
    float value = 0;
    const Tween t = tween::value(scene.tweens(), value, &host, 1, 1.0f).id("fade");
    std::uint64_t frame = 0;
    float seen = -1;
    owner.start(await_tween(scene, t, frame, seen, value));
    run_frames(scene, 10);
    const float at_kill = value;
    scene.tweens().kill("fade");
    run_frames(scene, 5);
    // The kill falls between frames 10 and 11. Resuming inside kill() would record 10, so the wait
    // ends in the next frame, with the value left where it was.
    EXPECT_EQ(frame, 11u);
    EXPECT_EQ(seen, at_kill);
    EXPECT_EQ(value, at_kill);
}

TEST_F(RoutineTest, AwaitingATweenThatIsAlreadyGoneResumesInTheNextFrame) {
    std::uint64_t frame = 0;
    float seen = 0;
    const float value = 0;
    // An empty handle still suspends the routine, so `frame` is 0 after start(). Frame 1 has no
    // fixed step at this rate, so this wait does not need one, unlike wait_seconds(0), which ends
    // in frame 2.
    owner.start(await_tween(scene, Tween{}, frame, seen, value));
    EXPECT_EQ(frame, 0u);
    run_frames(scene, 2);
    EXPECT_EQ(frame, 1u);
}

} // namespace
} // namespace vorla::test
