/*
 * Runs trigger shapes against moving colliders and checks which enters are reported, to whom and
 * in what order. A typical test builds a scene, places a trigger with a Probe and a mover, runs
 * frames of one fixed step each, then reads the enters from the journal or the probe's counter.
 * Moves and switches are made between runs, except where a probe's hook makes them while an enter
 * is being delivered. The table tests build a fresh scene per case; the switch test reuses the
 * fixture's scene and so has to undo its contact at the end of each round.
 */
#include "probe.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::engine;
namespace {

// The box reaches 0.5 from the origin and the ball another 0.5, so 50 up leaves no contact.
const Vec3 far_away{0, 50, 0};

// A unit box trigger at the origin and a ball (a plain sphere collider) out of reach.
struct TriggerTest : ::testing::Test {
    // Declared before the scene so that it is destroyed after it: the probes hold on to the
    // journal and may write while the scene goes down.
    Journal journal;
    Scene scene;
    GameObject& tile = scene.create("tile");
    TriggerShape& tile_box = TriggerShape::box(tile, Vec3(1));
    Probe& tile_probe = tile.add<Probe>(journal, "tile");
    GameObject& ball = scene.create("ball");
    TriggerShape& ball_sphere = TriggerShape::sphere(ball, 0.5f);

    // The ball is moved before any step has run, so no test starts with a contact left over from
    // the origin, where both objects are created.
    TriggerTest() { ball.set_position(far_away); }

    // Frames of exactly one fixed step each.
    void steps(int count) { run_frames(scene, count, scene.fixed_step()); }
    Journal enters() const { return lines_of(journal, "tile enter"); }
};

// At (0.2, 0.6, 0) the nearest point of the box is (0.2, 0.5, 0), 0.1 away and well within the
// radius of 0.5. Ten steps of that overlap must give one line, not ten.
TEST_F(TriggerTest, EntersOncePerOverlapAndAgainAfterLeaving) {
    steps(2);
    ball.set_position(Vec3(0.2f, 0.6f, 0));
    steps(10);
    EXPECT_EQ(enters(), (Journal{"tile enter ball"}));

    // The step it leaves in still touches: its path began inside.
    ball.set_position(far_away);
    // Two steps are needed: the first still counts as contact, the second finds the ball gone.
    // With one step the contact would run on unbroken and the return would not be a new enter.
    steps(2);
    ball.set_position(Vec3(0));
    steps(3);
    EXPECT_EQ(enters().size(), 2u);
}

struct Switch {
    const char* name;
    // Takes the fixture as an argument because the table is built at namespace scope, before any
    // fixture exists.
    std::function<void(TriggerTest&, bool on)> set;
};

const std::vector<Switch> switches{
    {"tile collider", [](TriggerTest& t, bool on) { t.tile_box.set_enabled(on); }},
    {"ball collider", [](TriggerTest& t, bool on) { t.ball_sphere.set_enabled(on); }},
    {"tile object", [](TriggerTest& t, bool on) { t.tile.set_active(on); }},
    {"ball object", [](TriggerTest& t, bool on) { t.ball.set_active(on); }},
};

// Each round makes one contact, loses it by the switch and regains it without any movement, so the
// count goes from 1 to 2. A switch on either side, collider or whole object, has to end the
// contact and not merely mute it.
TEST_F(TriggerTest, SwitchedOffReportsNothingAndSwitchingOnWhileOverlappingEnters) {
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        // The rounds share one journal; without clearing it the counts of 1 and 2 would hold for
        // the first case only.
        journal.clear();
        ball.set_position(Vec3(0));
        steps(1);
        // Stops the test here if the first contact failed, since the later counts build on it.
        ASSERT_EQ(enters().size(), 1u);

        s.set(*this, false);
        steps(3);
        EXPECT_EQ(enters().size(), 1u);
        s.set(*this, true);
        steps(3);
        EXPECT_EQ(enters().size(), 2u);

        ball.set_position(far_away);
        // Lets the contact end, so that the next round's move to the origin is a new enter.
        steps(2);
    }
}

// Switching off the probe differs from switching off a collider: the contact is still made in the
// meantime. When the probe returns, the overlap is already an old one and gives no late enter.
TEST_F(TriggerTest, ADisabledListenerHearsNothingButTheContactStands) {
    tile_probe.set_enabled(false);
    ball.set_position(Vec3(0));
    steps(2);
    tile_probe.set_enabled(true);
    steps(2);
    EXPECT_TRUE(enters().empty());
}

TEST_F(TriggerTest, EveryComponentOfTheTriggerObjectHearsTheEnterAndNoOneElse) {
    tile.add<Probe>(journal, "tile second");
    ball.add<Probe>(journal, "ball");
    ball.set_position(Vec3(0));
    steps(1);
    // Comparing the whole list checks two things at once: one line only, and the ball named as the
    // other side.
    EXPECT_EQ(lines_of(journal, "tile second enter"), (Journal{"tile second enter ball"}));
    EXPECT_TRUE(lines_of(journal, "ball enter").empty());
}

// The sixteen additions grow the tile's set of components while the enter is still being handed
// out to it. Both probes must nevertheless hear it exactly once, so delivery cannot depend on that
// set staying as it was.
TEST_F(TriggerTest, AHandlerMayAddComponentsToItsObject) {
    tile_probe.on_enter_hook = [&](TriggerShape&) {
        for (int i = 0; i < 16; ++i) tile.add<Component>();
    };
    tile.add<Probe>(journal, "tile second");
    ball.set_position(Vec3(0));
    steps(1);
    EXPECT_EQ(enters().size(), 1u);
    EXPECT_EQ(lines_of(journal, "tile second enter").size(), 1u);
}

// The radius 2 sphere is a plain collider around the tile's own box, and must be passed over
// because it belongs to the same object. The other tile's box overlaps too, but is itself a
// trigger. Only the tile's probe is listening, so what the other box makes of the sphere does not
// show here.
TEST_F(TriggerTest, OwnShapesAndOtherTriggersAreNotContacts) {
    TriggerShape::sphere(tile, 2.0f);
    GameObject& other_tile = scene.create("other tile");
    TriggerShape::box(other_tile, Vec3(1));
    steps(2);
    EXPECT_TRUE(enters().empty());
}

// Both tiles overlap the ball in the same step; the first one's handler acts.
struct SameStepCase {
    const char* name;
    // Gets its objects as arguments because each case builds its own scene after the table is
    // made.
    std::function<void(Scene&, GameObject& ball, TriggerShape& ball_sphere, TriggerShape& second_box)> act;
    // 1 if the second tile should still hear the ball after the first handler has acted, 0 if that
    // contact must be dropped.
    int second_enters;
};

// Along x the first box covers -0.5 to 0.5, the second 0.3 to 1.3 and the ball 0.1 to 0.7, so both
// contacts are found in one step. The first tile's enter goes out first, and its hook may undo
// what the second contact rests on. That contact must therefore be checked again just before it is
// reported.
TEST_F(TriggerTest, AHandlerCanCancelTheLaterContactsOfItsStep) {
    const std::vector<SameStepCase> cases{
        {"nothing", [](Scene&, GameObject&, TriggerShape&, TriggerShape&) {}, 1},
        {"switch off the ball collider",
         [](Scene&, GameObject&, TriggerShape& c, TriggerShape&) { c.set_enabled(false); }, 0},
        {"deactivate the ball", [](Scene&, GameObject& b, TriggerShape&, TriggerShape&) { b.set_active(false); }, 0},
        {"destroy the ball", [](Scene& s, GameObject& b, TriggerShape&, TriggerShape&) { s.destroy(b); }, 0},
        {"switch off the second tile",
         [](Scene&, GameObject&, TriggerShape&, TriggerShape& c) { c.set_enabled(false); }, 0},
    };
    for (const SameStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal; // outlives the scene, whose probes write into it as they go
        Scene scene;
        GameObject& first = scene.create("first");
        TriggerShape::box(first, Vec3(1));
        auto& first_probe = first.add<Probe>(journal, "first");
        GameObject& second = scene.create("second");
        second.set_position(Vec3(0.8f, 0, 0));
        TriggerShape& second_box = TriggerShape::box(second, Vec3(1));
        auto& second_probe = second.add<Probe>(journal, "second");
        GameObject& ball = scene.create("ball");
        ball.set_position(Vec3(0.4f, 0, 0));
        TriggerShape& ball_sphere = TriggerShape::sphere(ball, 0.3f);
        // Captures locals of this round by reference, which holds because the hook runs only
        // inside the run_frames call below.
        first_probe.on_enter_hook = [&](TriggerShape&) { c.act(scene, ball, ball_sphere, second_box); };

        // The second step would show a cancelled enter that was merely put off, or a first enter
        // reported twice.
        run_frames(scene, 2, scene.fixed_step());
        EXPECT_EQ(first_probe.enters, 1);
        EXPECT_EQ(second_probe.enters, c.second_enters);
    }
}

// The collider count must drop within destroy itself, before another step runs. The three steps
// after it show that the ended contact brings no further enter.
TEST_F(TriggerTest, ADestroyedBallLeavesThePhysics) {
    ball.set_position(Vec3(0));
    steps(1);
    const std::size_t before = scene.physics().collider_count();
    scene.destroy(ball);
    EXPECT_EQ(scene.physics().collider_count(), before - 1);
    steps(3);
    EXPECT_EQ(enters().size(), 1u);
}

// Reaching a trigger that was out of reach: the contact test must see every change.
struct ReachCase {
    const char* name;
    // Makes one change to a trigger 200 away along z that brings it onto the ball at the origin.
    std::function<void(GameObject& parent, GameObject& box, TriggerShape& trigger)> reach;
};

// The single step after each change must already find the contact, so no kind of change may leave
// old bounds in use. With a length of 401 the box reaches 200.5 each way from z = 200, and its
// near end lies at -0.5, inside the ball. With a centre of -200 it lies at 200 - 200 = 0.
TEST(TriggerReach, ATriggerBroughtWithinReachEntersWhateverMovedIt) {
    const std::vector<ReachCase> cases{
        {"its parent moves along z", [](GameObject& p, GameObject&, TriggerShape&) { p.set_position(Vec3(0)); }},
        {"it moves itself", [](GameObject&, GameObject& b, TriggerShape&) { b.set_position(Vec3(0)); }},
        {"its parent grows along z",
         [](GameObject& p, GameObject&, TriggerShape&) { p.set_local_scale(Vec3(1, 1, 401)); }},
        {"its box grows", [](GameObject&, GameObject&, TriggerShape& t) { t.set_size(Vec3(1, 1, 401)); }},
        {"its centre moves", [](GameObject&, GameObject&, TriggerShape& t) { t.set_center(Vec3(0, 0, -200)); }},
        // Under a parent turned a quarter about x, its own y runs along world z.
        {"it moves along a y that runs along z",
         [](GameObject& p, GameObject& b, TriggerShape&) {
             p.set_rotation(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
             // The turn gets a step of its own, so the move that follows is the only new change
             // when the contact is tested. Local (0, -200, 0) then becomes world (0, 0, -200) from
             // the parent, which is the origin.
             run_frames(p.scene(), 1, p.scene().fixed_step());
             b.set_local_position(Vec3(0, -200, 0));
         }},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        Scene scene;
        GameObject& parent = scene.create("parent");
        parent.set_position(Vec3(0, 0, 200));
        GameObject& box = scene.create("box", &parent);
        TriggerShape& trigger = TriggerShape::box(box, Vec3(1));
        auto& probe = box.add<Probe>(journal, "box");
        TriggerShape::sphere(scene.create("ball"), 0.5f);
        run_frames(scene, 2, scene.fixed_step());
        // Guards against a case that passes only because the trigger touched the ball from the
        // start.
        ASSERT_EQ(probe.enters, 0);
        c.reach(parent, box, trigger);
        run_frames(scene, 1, scene.fixed_step());
        EXPECT_EQ(probe.enters, 1);
    }
}

// A tile dropping in far ahead keeps its z range; its bounds are worked out when the ball
// comes near, from where it is then: it enters on the step it reaches the ball, not before.
TEST(TriggerReach, ATriggerMovedAcrossZWhileFarMeetsTheMoverWhereItIsThen) {
    Journal journal;
    Scene scene;
    GameObject& track = scene.create("track");
    // The offsets 0.5 and 0.25 have exact binary forms, so taking them off and adding them back
    // loses nothing: 200 becomes 199.75 under the track and 200 again in the world. The exact
    // comparison at the end relies on this.
    track.set_position(Vec3(0.5f, 0, 0.25f));
    GameObject& tile = scene.create("tile", &track);
    tile.set_position(Vec3(0, 40, 200));
    // The trigger sits on a child of the tile, so it moves only through its parent and is not
    // itself told to.
    GameObject& volume = scene.create("volume", &tile);
    TriggerShape::box(volume, Vec3(1));
    auto& probe = volume.add<Probe>(journal, "tile");
    GameObject& ball = scene.create("ball");
    TriggerShape::sphere(ball, 0.5f);
    ball.set_position(Vec3(0.5f, 0, 0));
    run_frames(scene, 1, scene.fixed_step());
    // Down and sideways, step by step, while the ball is far; it ends beside the ball's path.
    for (int i = 1; i <= 10; ++i) {
        // From (0.8, 36) in the first round to (3.5, 0) in the last, with z held at 200.
        tile.set_position(Vec3(0.5f + 0.3f * i, 40.0f - 4.0f * i, 200));
        run_frames(scene, 1, scene.fixed_step());
    }
    // The ball sweeps 200 along z in one step at x = 0.5 and reaches to x = 1. The tile covers x
    // from 3 to 4 by now, which leaves a gap of 2.
    ball.set_position(Vec3(0.5f, 0, 200));
    run_frames(scene, 1, scene.fixed_step());
    EXPECT_EQ(probe.enters, 0) << "the tile stands 3 to the side";
    tile.set_position(Vec3(0.5f, 0, 200));
    run_frames(scene, 1, scene.fixed_step());
    EXPECT_EQ(probe.enters, 1);
    EXPECT_EQ(volume.get<TriggerShape>()->world_bounds().center, Vec3(0.5f, 0, 200));
}

// The two signs swap the short tiles along z. At 0.3 the first tile covers -0.2 to 0.8 and the
// second -0.8 to 0.2, so an order taken from z would put the second one first. Only the order of
// adding gives the same list in both rounds.
TEST(TriggerReach, ContactsOfOneStepReportInTheOrderTheTriggersWereAdded) {
    for (float first_z : {0.3f, -0.3f}) {
        SCOPED_TRACE(first_z);
        Journal journal;
        Scene scene;
        // A long box whose near end lies far behind the ball, then two short ones.
        GameObject& runway = scene.create("runway");
        // The runway covers z from -199.6 to 0.4, so it does overlap the ball at the origin.
        runway.set_position(Vec3(0, 0, -99.6f));
        TriggerShape::box(runway, Vec3(1, 1, 200));
        runway.add<Probe>(journal, "runway");
        for (const char* name : {"first", "second"}) {
            GameObject& tile = scene.create(name);
            // One side is made a std::string so that the text is compared and not the two
            // pointers.
            tile.set_position(Vec3(0, 0, name == std::string("first") ? first_z : -first_z));
            TriggerShape::box(tile, Vec3(1));
            tile.add<Probe>(journal, name);
        }
        TriggerShape::sphere(scene.create("ball"), 0.5f);
        run_frames(scene, 1, scene.fixed_step());
        Journal enters;
        for (const auto& line : journal)
            if (line.ends_with("enter ball")) enters.push_back(line);
        EXPECT_EQ(enters, (Journal{"runway enter ball", "first enter ball", "second enter ball"}));
    }
}

// A mover that jumps across a thin trigger within one step still meets it, whatever its
// shape; a path that only passes near it does not.
struct SweepCase {
    const char* name;
    bool box_mover;
    bool sphere_trigger;
    // The mover's centre before and after the one step that is tested.
    Vec3 from, to;
    bool meets;
};

// The slab covers x from -1 to 1 and y from -0.05 to 0.05, so a ball at y = 5 or -5 touches it at
// neither end of its path. The path across the corner's reach runs along x + y = 1.9, and the
// corner (1, 0.05) lies 0.85 / sqrt(2), about 0.6, from it: more than the radius of 0.5.
TEST(TriggerSweep, AMoverMeetsWhatItsPathCrossesInAStep) {
    const std::vector<SweepCase> cases{
        {"a ball straight through a thin slab", false, false, Vec3(0, 5, 0), Vec3(0, -5, 0), true},
        {"a ball past the slab's end", false, false, Vec3(3, 5, 0), Vec3(3, -5, 0), false},
        // Inside the slab widened by the radius, but never within the radius of its corner.
        {"a ball across the corner's reach", false, false, Vec3(1.4f, 0.5f, 0), Vec3(2.4f, -0.5f, 0), false},
        {"a ball clipping the corner", false, false, Vec3(0.9f, 0.5f, 0), Vec3(1.9f, -0.5f, 0), true},
        {"a box straight through", true, false, Vec3(0, 5, 0), Vec3(0, -5, 0), true},
        {"a ball through a sphere trigger", false, true, Vec3(0, 5, 0), Vec3(0, -5, 0), true},
        {"a ball beside a sphere trigger", false, true, Vec3(1.2f, 5, 0), Vec3(1.2f, -5, 0), false},
        {"a box through a sphere trigger", true, true, Vec3(0, 5, 0), Vec3(0, -5, 0), true},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        Scene scene;
        GameObject& slab = scene.create("slab");
        if (c.sphere_trigger) TriggerShape::sphere(slab, 0.5f, true);
        else TriggerShape::box(slab, Vec3(2, 0.1f, 2));
        auto& probe = slab.add<Probe>(journal, "slab");
        GameObject& mover = scene.create("mover");
        mover.set_position(c.from);
        if (c.box_mover) TriggerShape::box(mover, Vec3(0.5f), false);
        else TriggerShape::sphere(mover, 0.5f);
        // Settles the mover at its start, so the next step's path begins there.
        run_frames(scene, 1, scene.fixed_step());
        mover.set_position(c.to);
        run_frames(scene, 2, scene.fixed_step());
        EXPECT_EQ(probe.enters, c.meets ? 1 : 0);
    }
}

TEST(TriggerSweep, AMoverPutSomewhereElseWithoutASweepMeetsNothingOnTheWay) {
    Journal journal;
    Scene scene;
    GameObject& slab = scene.create("slab");
    TriggerShape::box(slab, Vec3(2, 0.1f, 2));
    auto& probe = slab.add<Probe>(journal, "slab");
    GameObject& mover = scene.create("mover");
    mover.set_position(Vec3(0, 5, 0));
    TriggerShape& ball = TriggerShape::sphere(mover, 0.5f);
    run_frames(scene, 1, scene.fixed_step());
    mover.set_position(Vec3(0, -5, 0));
    // Must come after the move: the next path then starts at y = -5, and the slab is not crossed.
    // Without this call the move is the straight ball case above, which does enter.
    ball.restart_sweep();
    run_frames(scene, 2, scene.fixed_step());
    EXPECT_EQ(probe.enters, 0);
}

struct OverlapCase {
    const char* name;
    Vec3 box_scale;
    Vec3 box_center; // in the box object's own frame
    float parent_scale;
    float ball_scale;
    Vec3 ball_at;
    bool overlaps;
};

// Each pair of cases lies 0.1 to either side of a limit, or on either side of a corner. A box
// stretched to 4 reaches 2, plus the radius 0.5 makes 2.5, so 2.4 touches and 2.6 does not. From
// the corner (2, 0.5), the ball at (2.3, 0.8) is 0.42 away and the one at (2.4, 0.9) is 0.57.
TEST(TriggerShapes, SphereAgainstAScaledBox) {
    const std::vector<OverlapCase> cases{
        {"stretched along x, inside the reach", Vec3(4, 1, 1), Vec3(0), 1, 1, Vec3(2.4f, 0, 0), true},
        {"stretched along x, beyond the reach", Vec3(4, 1, 1), Vec3(0), 1, 1, Vec3(2.6f, 0, 0), false},
        {"above the thin side", Vec3(4, 1, 1), Vec3(0), 1, 1, Vec3(0, 0.9f, 0), true},
        {"above, too high", Vec3(4, 1, 1), Vec3(0), 1, 1, Vec3(0, 1.1f, 0), false},
        {"near the corner", Vec3(4, 1, 1), Vec3(0), 1, 1, Vec3(2.3f, 0.8f, 0), true},
        {"off the corner", Vec3(4, 1, 1), Vec3(0), 1, 1, Vec3(2.4f, 0.9f, 0), false},
        {"scaled by its parent", Vec3(1), Vec3(0), 2, 1, Vec3(1.4f, 0, 0), true},
        {"scaled by its parent, beyond", Vec3(1), Vec3(0), 2, 1, Vec3(1.6f, 0, 0), false},
        {"a scaled ball", Vec3(4, 1, 1), Vec3(0), 1, 2, Vec3(2.9f, 0, 0), true},
        {"offset centre, far end", Vec3(1, 1, 2), Vec3(0, 0, 1), 1, 1, Vec3(0, 0, 3.4f), true},
        {"offset centre, beyond the far end", Vec3(1, 1, 2), Vec3(0, 0, 1), 1, 1, Vec3(0, 0, 3.6f), false},
        {"offset centre, short of the near end", Vec3(1, 1, 2), Vec3(0, 0, 1), 1, 1, Vec3(0, 0, 0.4f), false},
        {"offset centre, near end", Vec3(1, 1, 2), Vec3(0, 0, 1), 1, 1, Vec3(0, 0, 0.6f), true},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal; // outlives the scene, whose probes write into it as they go
        Scene scene;
        GameObject& parent = scene.create("parent");
        parent.set_local_scale(Vec3(c.parent_scale));
        GameObject& box = scene.create("box", &parent);
        box.set_local_scale(c.box_scale);
        TriggerShape& trigger = TriggerShape::box(box, Vec3(1));
        // The centre is scaled with the box: an offset of 1 under a z scale of 2 puts the middle
        // at 2 and the box from 1 to 3, so the ball touches between 0.5 and 3.5.
        trigger.set_center(c.box_center);
        auto& probe = box.add<Probe>(journal, "box");
        GameObject& ball = scene.create("ball");
        ball.set_local_scale(Vec3(c.ball_scale));
        ball.set_position(c.ball_at);
        TriggerShape& sphere = TriggerShape::sphere(ball, 0.5f);

        // Asked before any frame has run, so the answer must come from the current transforms.
        // Both argument orders must agree, and the step below must reach the same result through
        // the physics.
        EXPECT_EQ(overlaps(trigger, sphere), c.overlaps);
        EXPECT_EQ(overlaps(sphere, trigger), c.overlaps);
        run_frames(scene, 1, scene.fixed_step());
        EXPECT_EQ(probe.enters, c.overlaps ? 1 : 0);
    }
}

// The radii add up to 0.75, which lies between the distances 0.7 and 0.8.
TEST(TriggerShapes, SphereAgainstSphereAndBoxAgainstBox) {
    Scene scene;
    GameObject& a = scene.create("a");
    GameObject& b = scene.create("b");
    TriggerShape& sa = TriggerShape::sphere(a, 0.5f, true);
    TriggerShape& sb = TriggerShape::sphere(b, 0.25f);
    b.set_position(Vec3(0.7f, 0, 0));
    EXPECT_TRUE(overlaps(sa, sb));
    b.set_position(Vec3(0.8f, 0, 0));
    EXPECT_FALSE(overlaps(sa, sb));

    TriggerShape& ba = TriggerShape::box(a, Vec3(2, 1, 1));
    TriggerShape& bb = TriggerShape::box(b, Vec3(1), false);
    // The half sizes add up to 1.5 along x and 1.0 along y. At (1.4, 0.9) both axes overlap; at
    // (1.4, 1.1) only x does, and one separated axis is enough to part the boxes.
    b.set_position(Vec3(1.4f, 0.9f, 0));
    EXPECT_TRUE(overlaps(ba, bb));
    b.set_position(Vec3(1.4f, 1.1f, 0));
    EXPECT_FALSE(overlaps(ba, bb));
}

} // namespace
} // namespace vorla::test
