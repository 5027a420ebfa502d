// Cost of one engine frame in a scene shaped like a game in play: rows of three tiles with
// trigger boxes, some pulsing and turning, a hopping ball that sweeps over them, a camera
// that follows it.
#include "engine/scene.h"
#include "engine/trigger_shape.h"
#include "engine/tween.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

namespace vorla::engine {
namespace {

class Landing : public Component {
public:
    int landings = 0;

protected:
    void on_trigger_enter(TriggerShape&) override { ++landings; }
};

class Turning : public Component {
protected:
    void on_update() override {
        object().set_local_rotation(object().local_rotation() * glm::angleAxis(0.01f, Vec3(0, 1, 0)));
    }
};

class Follow : public Component {
public:
    GameObject* target = nullptr;

protected:
    void on_update() override { object().set_position(target->position() + Vec3(0, 6, -8)); }
};

class Hopper : public Component {
public:
    int hops = 0;

protected:
    void on_first_frame() override { start("hop", hop()); }

private:
    Routine hop() {
        for (;;) {
            const Tween up = tween::move_axis(scene().tweens(), object(), Axis::Y, 2, 0.25f).ease(Ease::OutSine);
            co_await up;
            const Tween down = tween::move_axis(scene().tweens(), object(), Axis::Y, 0, 0.25f).ease(Ease::InSine);
            co_await down;
            ++hops;
            co_await next_fixed_step();
        }
    }
};

// rows * 3 tiles, a ball and a camera.
void build(Scene& scene, int rows) {
    Scene::Build build(scene);
    for (int row = 0; row < rows; ++row) {
        for (int lane = -1; lane <= 1; ++lane) {
            GameObject& tile = scene.create("tile");
            tile.set_position(Vec3(lane * 2.0f, 0, row * 10.0f));
            TriggerShape::box(tile, Vec3(1.8f, 1, 1.8f));
            tile.add<Landing>();
            if ((row + lane) % 3 == 0) {
                tile.add<Turning>();
                tween::scale_y(scene.tweens(), tile, 1.5f, 0.75f).ease(Ease::InOutQuad).yoyo_forever();
            }
        }
    }
    GameObject& ball = scene.create("ball");
    TriggerShape::sphere(ball, 0.5f);
    ball.add<Hopper>();
    tween::move_axis(scene.tweens(), ball, Axis::Z, rows * 10.0f, rows * 0.5f).ease(Ease::Linear).yoyo_forever();
    tween::move_axis(scene.tweens(), ball, Axis::X, 2, 0.8f).ease(Ease::InOutSine).yoyo_forever();
    scene.create("camera").add<Follow>().target = &ball;
}

void BM_SceneFrame(benchmark::State& state) {
    Scene scene;
    build(scene, static_cast<int>(state.range(0)));
    for (int i = 0; i < 60; ++i) scene.frame(1.0 / 60), scene.end_of_frame();
    for (auto _ : state) {
        scene.frame(1.0 / 60);
        scene.end_of_frame();
    }
    state.counters["objects"] = static_cast<double>(scene.objects().size());
    // Proof that the frames did the work: hops finished and tiles landed on.
    state.counters["hops"] = scene.find("ball")->get<Hopper>()->hops;
    int landings = 0;
    for (const auto& object : scene.objects())
        if (auto* landing = object->get<Landing>()) landings += landing->landings;
    state.counters["landings"] = landings;
}
BENCHMARK(BM_SceneFrame)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorla::engine

BENCHMARK_MAIN();
