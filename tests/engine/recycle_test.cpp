#include "probe.h"

#include "engine/routine.h"
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorla::test {
using namespace vorla::engine;
namespace {

// On its first frame: a routine that notes every fixed step, and a tween that slides its
// object along x; both write into the journal's world, so a survivor would show.
class Mover : public Component {
public:
    explicit Mover(Journal& journal) : journal_(journal) {}
    int lap = 0; // a working field the recipe's reset puts back

protected:
    void on_first_frame() override {
        start("tick", tick());
        tween::move_axis(scene().tweens(), object(), Axis::X, object().position().x + 4, 1);
    }

private:
    Routine tick() {
        for (;;) {
            journal_.push_back(object().name() + " tick " + std::to_string(lap++));
            co_await next_fixed_step();
        }
    }
    Journal& journal_;
};

// A tile: a probe and a mover on the root, a trigger volume below, an effect made inactive
// and a probe made disabled.
struct TileScene {
    Journal journal;
    Scene scene;
    GameObject& ball = scene.create("ball");
    ObjectTemplate recipe{"tile",
                          [this](GameObject& root) {
                              root.add<Probe>(journal, "root");
                              root.add<Mover>(journal);
                              GameObject& volume = scene.create("volume", &root);
                              volume.set_local_position({0, 0.5f, 0});
                              TriggerShape::box(volume, Vec3(1));
                              volume.add<Probe>(journal, "volume");
                              GameObject& fx = scene.create("fx", &root);
                              fx.add<Probe>(journal, "fx");
                              fx.set_active(false);
                              root.add<Probe>(journal, "spare").set_enabled(false);
                          },
                          [](GameObject& root) { root.get<Mover>()->lap = 0; }};

    TileScene() { TriggerShape::sphere(ball, 0.4f); }

    void steps(int count) { run_frames(scene, count, scene.fixed_step()); }

    // A copy that has lived: moved, its effect switched on, its spare probe enabled.
    GameObject& worn_copy() {
        GameObject& copy = scene.instantiate(recipe, {0, 0, 10}, identity_rotation);
        steps(20);
        copy.find_child("fx")->set_active(true);
        copy.get<Probe>()->set_enabled(false);
        copy.find_child("volume")->set_local_scale(Vec3(3));
        return copy;
    }
};

struct RecycleTest : ::testing::Test, TileScene {};

TEST_F(RecycleTest, ARecycledCopyStopsAsADestroyedOneWould) {
    GameObject& copy = worn_copy();
    journal.clear();
    scene.recycle(copy);

    EXPECT_EQ(scene.scheduler().running_count(), 0u);
    EXPECT_EQ(scene.tweens().active_count(), 0u);
    EXPECT_EQ(journal, (Journal{"volume disable", "fx disable"}));
    EXPECT_EQ(scene.find("tile"), nullptr);
    EXPECT_EQ(scene.recycled_count(recipe), 1u);
    const Vec3 held = copy.local_position();
    ball.set_position({0, 0.5f, 10}); // where its volume was: no contact with a put-aside copy
    journal.clear();
    steps(60);
    EXPECT_TRUE(journal.empty()) << journal.front();
    EXPECT_EQ(copy.local_position(), held);
}

// The same history in two scenes, one destroying the first copy and one recycling it: the
// second copy must be indistinguishable, from its callbacks to its matrices and contacts.
TEST_F(RecycleTest, ACopyTakenAgainIsWhatAFreshBuildWouldBe) {
    struct Run {
        Journal journal;
        std::vector<std::string> names;
        std::vector<Mat4> matrices;
        std::vector<bool> active;
        std::size_t objects = 0;
        GameObject* copy = nullptr;
        GameObject* first = nullptr;
    };
    auto play = [](bool recycle) {
        TileScene t;
        Run run;
        run.first = &t.worn_copy();
        if (recycle) t.scene.recycle(*run.first);
        else t.scene.destroy(*run.first);
        t.steps(1);
        t.ball.set_position({2, 0.5f, 20}); // inside the new copy's volume from its first step
        t.journal.clear();
        run.copy = &t.scene.instantiate(t.recipe, {2, 0, 20}, identity_rotation);
        t.steps(40);
        run.journal = t.journal;
        run.objects = t.scene.objects().size();
        for (const auto& o : t.scene.objects()) {
            if (o->destroyed() || o->retired()) continue;
            run.names.push_back(o->name());
            run.matrices.push_back(o->world_matrix());
            run.active.push_back(o->active_in_hierarchy());
        }
        return run;
    };
    const Run fresh = play(false);
    const Run reused = play(true);

    EXPECT_EQ(reused.copy, reused.first) << "no new objects for a recycled copy";
    EXPECT_EQ(reused.objects, fresh.objects);
    EXPECT_EQ(reused.journal, fresh.journal);
    EXPECT_EQ(lines_of(reused.journal, "volume enter").size(), 1u);
    EXPECT_EQ(lines_of(reused.journal, "tile tick 0").size(), 1u);
    EXPECT_EQ(reused.names, fresh.names);
    EXPECT_EQ(reused.active, fresh.active);
    ASSERT_EQ(reused.matrices.size(), fresh.matrices.size());
    for (std::size_t i = 0; i < fresh.matrices.size(); ++i)
        EXPECT_EQ(std::memcmp(&reused.matrices[i], &fresh.matrices[i], sizeof(Mat4)), 0) << fresh.names[i];
}

TEST_F(RecycleTest, ACopyOfARecipeWithoutResetIsDestroyed) {
    recipe.reset = nullptr;
    GameObject& copy = scene.instantiate(recipe, {0, 0, 0}, identity_rotation);
    scene.recycle(copy);
    EXPECT_TRUE(copy.destroyed());
    EXPECT_EQ(scene.recycled_count(recipe), 0u);
}

} // namespace
} // namespace vorla::test
