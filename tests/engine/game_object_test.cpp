/*
 * Checks how scene objects behave through parenting, waking, frame callbacks and destruction. Many
 * tests work the same way: Probe components write their callbacks into the journal, and the test
 * compares it with the exact lines expected, clearing it to isolate one phase. Waking happens
 * inside add or set_active, unless a Scene::Build is open; then it waits for the outermost build
 * to end. Fixed steps come every 0.02 s of scene time, so a 1/60 s frame may run none, while
 * scene.frame(0.02) is used where one step is wanted.
 */
#include "probe.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace vorla::test {
using namespace vorla::engine;
namespace {

// Compares with a tolerance because a trip through a parent's scale and rotation and back leaves
// rounding error.
void expect_near(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

struct GameObjectTest : ::testing::Test {
    // Declared before the scene so that it outlives it: members are destroyed in reverse order,
    // and a Probe writes its last line from its destructor.
    Journal journal;
    Scene scene;
};

TEST_F(GameObjectTest, ParentingKeepsTheWorldTransform) {
    GameObject& parent = scene.create("parent");
    parent.set_position(Vec3(10, 0, 5));
    parent.set_local_scale(Vec3(2, 4, 0.5f));
    GameObject& rotated = scene.create("rotated");
    rotated.set_position(Vec3(-3, 1, 2));
    rotated.set_rotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    rotated.set_local_scale(Vec3(3));

    // The first parent is scaled unevenly but not turned; the second is turned but scaled evenly.
    for (GameObject* new_parent : {&parent, &rotated}) {
        SCOPED_TRACE(new_parent->name());
        GameObject& child = scene.create("child");
        child.set_position(Vec3(3, 4, 5));
        const Quat turn = glm::angleAxis(0.7f, Vec3(1, 0, 0));
        child.set_rotation(turn);

        // Holding the world values means rewriting the local ones: under the parent scaled by 3, a
        // world scale of 1 needs a local scale of 1/3.
        child.set_parent(new_parent);
        EXPECT_EQ(child.parent(), new_parent);
        expect_near(child.position(), Vec3(3, 4, 5));
        expect_near(child.world_scale(), Vec3(1));
        // The dot product of equal unit quaternions is 1. A negated one describes the same turn
        // but gives -1, so the sign has to survive too.
        EXPECT_NEAR(glm::dot(child.rotation(), turn), 1, 1e-5);

        // Moving the parent carries the child along.
        new_parent->set_position(new_parent->position() + Vec3(1, 0, 0));
        expect_near(child.position(), Vec3(4, 4, 5));

        // Detaching converts the other way, so the local scale comes back to 1 and the child stays
        // where the parent carried it.
        child.set_parent(nullptr);
        expect_near(child.position(), Vec3(4, 4, 5));
        expect_near(child.local_scale(), Vec3(1));
        EXPECT_TRUE(new_parent->children().empty());
    }
    // The loop's first pass moved this parent from x = 10 to x = 11.
    EXPECT_EQ(scene.create("p2", &parent).position(), Vec3(11, 0, 5)) << "created children start at the parent";
}

TEST_F(GameObjectTest, LocalPositionIsInTheParentsScaledFrame) {
    GameObject& parent = scene.create("parent");
    parent.set_position(Vec3(10, 0, 0));
    parent.set_local_scale(Vec3(2));
    GameObject& child = scene.create("child", &parent);
    child.set_local_position(Vec3(1, 1, 1));
    // Parent place plus scale times local place: 10 + 2 * 1 = 12 along x, and 0 + 2 * 1 = 2 along
    // y and z.
    expect_near(child.position(), Vec3(12, 2, 2));
    // The inverse of the sum above: (0 - 10) / 2 = -5 along x.
    child.set_position(Vec3(0, 0, 0));
    expect_near(child.local_position(), Vec3(-5, 0, 0));
}

TEST_F(GameObjectTest, CallbacksFollowActivityInOrder) {
    GameObject& parent = scene.create("parent");
    GameObject& object = scene.create("object", &parent);
    object.add<Probe>(journal, "p");
    // No frame has run yet, so both lines come from inside add.
    EXPECT_EQ(journal, (Journal{"p create", "p enable"}));

    scene.frame(0.02);
    EXPECT_EQ(journal, (Journal{"p create", "p enable", "p first frame", "p fixed", "p update"}));
    journal.clear();

    parent.set_active(false);
    EXPECT_FALSE(object.active_in_hierarchy());
    EXPECT_TRUE(object.active_self());
    // Scene time runs on while the object sleeps: 0.02 + 3/60 = 0.07 s covers three steps, and the
    // next frame ends near 0.087 s, past the fourth at 0.08. Hence the one "fixed" line expected
    // at the end.
    run_frames(scene, 3);
    parent.set_active(true);
    scene.frame(frame_60);
    // Waking again enables the component but repeats neither its create nor its first frame.
    EXPECT_EQ(journal, (Journal{"p disable", "p enable", "p fixed", "p update"}));
}

TEST_F(GameObjectTest, AnInactiveObjectWakesWhenActivated) {
    GameObject& object = scene.create("object");
    // Has to come before add, which would wake the probe at once on an active object.
    object.set_active(false);
    auto& probe = object.add<Probe>(journal, "p");
    run_frames(scene, 3);
    EXPECT_TRUE(journal.empty());

    object.set_active(true);
    EXPECT_EQ(journal, (Journal{"p create", "p enable"}));
    journal.clear();

    // A disabled component has no first frame until it is enabled.
    probe.set_enabled(false);
    run_frames(scene, 2);
    probe.set_enabled(true);
    // The sixth frame in all: it ends at 0.1 s and so runs the fifth fixed step, which puts "p
    // fixed" in the journal.
    scene.frame(frame_60);
    EXPECT_EQ(journal, (Journal{"p disable", "p enable", "p first frame", "p fixed", "p update"}));
}

// Looks at its tree and place when it is created.
class WheelFinder : public Component {
public:
    bool created = false;
    GameObject* wheel = nullptr;
    // Sets all three axes to -1, a value that no test places an object at, so an unrecorded
    // position shows.
    Vec3 position{-1};

protected:
    void on_create() override {
        created = true;
        // The wheel hangs below an axle, so this relies on find_child looking deeper than the
        // direct children.
        wheel = object().find_child("wheel");
        position = object().position();
    }
};

// Runs the same wiring code with and without an open build. Without one, the finder is created
// before the axle and wheel exist and finds nothing; with one, it wakes after the last line of
// wiring and sees the whole tree and its final place.
TEST_F(GameObjectTest, BuildWakesATreeOnlyWhenItIsWired) {
    for (bool building : {false, true}) {
        SCOPED_TRACE(building);
        // An optional lets the build be opened on one pass only and closed at a chosen line rather
        // than at the end of the scope.
        std::optional<Scene::Build> build;
        if (building) build.emplace(scene);
        GameObject& root = scene.create("root");
        auto& finder = root.add<WheelFinder>();
        GameObject& axle = scene.create("axle", &root);
        scene.create("wheel", &axle).add<Probe>(journal, "wheel");
        root.set_position(Vec3(1, 2, 3));
        EXPECT_EQ(finder.created, !building);
        // Without a build the wheel's probe has already written its create and enable lines.
        EXPECT_EQ(journal.size(), building ? 0u : 2u);

        // Destroying the build wakes the tree. On the pass without one this does nothing.
        build.reset();
        EXPECT_TRUE(finder.created);
        EXPECT_EQ(finder.wheel != nullptr, building);
        if (building) {
            EXPECT_EQ(finder.position, Vec3(1, 2, 3));
        }
        EXPECT_EQ(journal, (Journal{"wheel create", "wheel enable"}));
        journal.clear();
    }
}

TEST_F(GameObjectTest, NestedBuildsWakeTheTreeWhenTheOutermostEnds) {
    std::optional<Scene::Build> outer;
    outer.emplace(scene);
    GameObject& root = scene.create("root");
    auto& finder = root.add<WheelFinder>();
    {
        // Closing this inner build must wake nothing, as the outer one is still open.
        Scene::Build inner(scene);
        scene.create("wheel", &root);
    }
    EXPECT_FALSE(finder.created);
    outer.reset();
    EXPECT_NE(finder.wheel, nullptr);
}

TEST_F(GameObjectTest, BuildWakesWhatChangedTreeByTreeInCreationOrder) {
    GameObject& old = scene.create("old");
    old.add<Probe>(journal, "old");
    GameObject& idle = scene.create("idle");
    idle.add<Probe>(journal, "idle");
    GameObject& extended = scene.create("extended");
    journal.clear();
    {
        Scene::Build build(scene);
        // Disabling is held back as well: the journal stays empty inside the build, and this
        // object's line comes out when it closes.
        old.set_active(false);
        GameObject& tree = scene.create("tree");
        GameObject& a = scene.create("a", &tree);
        GameObject& b = scene.create("b", &tree);
        GameObject& a1 = scene.create("a1", &a);
        // Components added bottom-up: the wake still goes top-down.
        a1.add<Probe>(journal, "a1");
        b.add<Probe>(journal, "b");
        a.add<Probe>(journal, "a");
        tree.add<Probe>(journal, "tree");
        extended.add<Probe>(journal, "extended");
        EXPECT_TRUE(journal.empty());
    }
    // Trees go in creation order, so "extended" precedes "tree" although its probe was added last.
    // Within a tree each parent precedes its children and a branch is finished before the next: a1
    // wakes before b, although b was created earlier. "idle" did not change and gets no line.
    EXPECT_EQ(journal, (Journal{"old disable", "extended create", "extended enable", "tree create", "tree enable",
                                "a create", "a enable", "a1 create", "a1 enable", "b create", "b enable"}));
}

TEST_F(GameObjectTest, UpdatesRunInObjectOrderWhateverOrderTheyWokeIn) {
    GameObject& first = scene.create("first");
    first.set_active(false);
    first.add<Probe>(journal, "first");
    GameObject& second = scene.create("second");
    auto& second_probe = second.add<Probe>(journal, "second");
    second.add<Probe>(journal, "second extra");
    scene.frame(frame_60);
    // Now "first" wakes after "second" and one of the second object's probes is enabled anew, so
    // an order based on waking would differ from the one expected.
    first.set_active(true);
    second_probe.set_enabled(false);
    second_probe.set_enabled(true);
    scene.frame(frame_60); // first frame of "first"
    journal.clear();

    // Lasting exactly one step, this frame runs one fixed step whatever time was left over. The
    // fixed callbacks of all objects come before the first update.
    scene.frame(0.02);
    EXPECT_EQ(journal, (Journal{"first fixed", "second fixed", "second extra fixed", "first update", "second update",
                                "second extra update"}));
}

TEST_F(GameObjectTest, InstantiateWiresTheCopyAtItsPlaceBeforeItWakes) {
    std::vector<Vec3> positions;
    ObjectTemplate tile{"tile", [&](GameObject& root) {
                            auto& probe = root.add<Probe>(journal, "tile");
                            // Set after add returns, so the hook is called only because
                            // instantiate holds back the waking until this function has finished.
                            probe.on_create_hook = [&] {
                                positions.push_back(root.position());
                                EXPECT_NE(root.find_child("marker"), nullptr);
                            };
                            scene.create("marker", &root);
                        }};
    GameObject& parent = scene.create("row");
    parent.set_position(Vec3(0, 0, 10));
    // The place given is a world place: under a parent at z = 10 the copy still reports z = 40,
    // not 50.
    GameObject& a = scene.instantiate(tile, Vec3(2, 0, 40), identity_rotation, &parent);
    scene.instantiate(tile, Vec3(-2, 0, 40), identity_rotation);
    EXPECT_EQ(a.parent(), &parent);
    EXPECT_EQ(positions, (std::vector<Vec3>{Vec3(2, 0, 40), Vec3(-2, 0, 40)}));
}

TEST_F(GameObjectTest, DestroyRemovesAtOnceAndFreesAtFrameEnd) {
    GameObject& parent = scene.create("parent");
    parent.add<Probe>(journal, "parent");
    GameObject& child = scene.create("child", &parent);
    child.add<Probe>(journal, "child");
    GameObject& keeper = scene.create("keeper");
    scene.frame(frame_60);
    journal.clear();

    scene.destroy(parent);
    scene.destroy(parent); // twice is harmless
    EXPECT_EQ(scene.find("parent"), nullptr);
    EXPECT_EQ(scene.find("child"), nullptr);
    EXPECT_EQ(scene.find("keeper"), &keeper);
    // Children are disabled before their parent, and the second destroy adds no lines.
    EXPECT_EQ(journal, (Journal{"child disable", "parent disable"}));
    EXPECT_EQ(scene.objects().size(), 3u) << "not freed before the frame ends";

    scene.frame(0.02);
    // Two disable lines and two free lines: the destroyed probes got no fixed step or update in
    // this frame. The order of freeing is left open.
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_EQ(lines_of(journal, "child free").size(), 1u);
    EXPECT_EQ(lines_of(journal, "parent free").size(), 1u);
    EXPECT_EQ(scene.objects().size(), 1u);
}

TEST_F(GameObjectTest, ObjectDestroyedDuringUpdatesGetsNoMoreCallbacks) {
    GameObject& first = scene.create("first");
    auto& killer = first.add<Probe>(journal, "first");
    GameObject& second = scene.create("second");
    second.add<Probe>(journal, "second");
    scene.frame(frame_60);
    // Set after the first frame, so the kill happens in the frame being checked.
    killer.on_update_hook = [&] { scene.destroy(second); };
    journal.clear();

    scene.frame(frame_60);
    // "second" still takes part in the fixed step, then loses its update because it is destroyed
    // earlier in the same pass. It is freed before frame() returns.
    EXPECT_EQ(journal, (Journal{"first fixed", "second fixed", "first update", "second disable", "second free"}));
}

// An update that adds a hook behind the running one, or removes one behind it, changes the
// list under the pass: everyone still ahead runs once, in order, and no one runs twice.
TEST_F(GameObjectTest, UpdatesThatChangeTheListBehindThemSkipNoOneAndRepeatNoOne) {
    // Created first but left empty, so a probe added to it later takes a place ahead of the one
    // that is running.
    GameObject& early = scene.create("early");
    GameObject& first = scene.create("first");
    auto& first_probe = first.add<Probe>(journal, "first");
    GameObject& second = scene.create("second");
    auto& second_probe = second.add<Probe>(journal, "second");
    scene.create("third").add<Probe>(journal, "third");
    scene.frame(frame_60);
    bool once = true;
    first_probe.on_update_hook = [&] {
        if (once) early.add<Probe>(journal, "early");
    };
    second_probe.on_update_hook = [&] {
        // "first" has already had its update here, so removing it shifts the entries still ahead
        // of the pass.
        if (once) scene.destroy(first);
        once = false;
    };
    journal.clear();

    scene.frame(frame_60);
    Journal updates;
    for (const auto& line : journal)
        if (line.ends_with(" update")) updates.push_back(line);
    // "early" was added behind the running update, so it has to wait for the next frame.
    EXPECT_EQ(updates, (Journal{"first update", "second update", "third update"}));
    journal.clear();
    scene.frame(frame_60);
    EXPECT_EQ(lines_of(journal, "early update").size(), 1u);
}

// A touch surface that is a component: destroying it, or anything else, while a finger
// drags it must drop the drag only when it is the one destroyed.
struct DragSurface : Component, PointerHandler {
    explicit DragSurface(int& drags) : drags(drags) {}
    void on_drag(Vec2) override { ++drags; }
    int& drags;
};

TEST(PointerDrag, EndsWhenTheDraggedComponentIsDestroyedAndOnlyThen) {
    // Outlives the scene, whose components hold a reference to it. Both surfaces add to this one
    // count.
    int drags = 0;
    Scene scene;
    GameObject& surface = scene.create("surface");
    auto& handler = surface.add<DragSurface>(drags);
    // Returns the first surface wherever the finger is, so the other one can never be the dragged
    // one.
    scene.set_pointer_hit_test([&](Vec2) -> PointerHandler* { return &handler; });
    scene.pointer_down(Vec2(0));
    GameObject& other = scene.create("other");
    other.add<DragSurface>(drags);
    scene.destroy(other);
    scene.pointer_drag(Vec2(1, 0));
    EXPECT_EQ(drags, 1);
    scene.destroy(surface);
    // No frame has run since the destroy, so the component is not yet freed: the drag has to end
    // at the destroy itself.
    scene.pointer_drag(Vec2(1, 0));
    EXPECT_EQ(drags, 1);
}

} // namespace
} // namespace vorla::test
