/*
 * Runs a repeating out, wait, back, wait cycle for a tile. Its lane, read from x on the first
 * frame before anything else, decides the mesh, the axis and the ends of the moves. A meter drains
 * beside each wait.
 */
#include "game/tiles/movingplatform.h"

#include "engine/scene.h"
#include "engine/tween.h"
#include "game/rules/manager.h"
#include "game/tiles/platform.h"

namespace vorla::game {

using engine::Axis;
using engine::Ease;
namespace tween = engine::tween;

void movingplatform::on_first_frame() {
    determineposition();
    processmeshes();
    start("movingroutine", movingroutine());
}

// The match is exact, so x must still be the lane's build value; otherwise position stays as it
// was.
void movingplatform::determineposition() {
    const float x = object().position().x;
    const float d = manager::ins()->platformxdistance;
    if (x == -d) position = 0;
    else if (x == 0) position = 1;
    else if (x == d) position = 2;
}

void movingplatform::processmeshes() {
    if (position != 1 || meshes.size() < 2) return;
    meshes[0]->set_active(false);
    meshes[1]->set_active(true);
}

// One move of the cycle, by lane: outwards by a lane (or down) when away, back when not.
engine::Tween movingplatform::move(bool away) {
    const float d = manager::ins()->platformxdistance;
    auto& tweens = scene().tweens();
    engine::Tween t;
    switch (position) {
    case 1: t = tween::move_axis(tweens, object(), Axis::Y, away ? -5.0f : 0.0f, 0.25f); break;
    // Ends are absolute, so errors do not add up over the cycles: with d at 3, this lane goes to 6
    // and returns to 3.
    case 2: t = tween::move_axis(tweens, object(), Axis::X, away ? 2 * d : d, 0.25f); break;
    default: t = tween::move_axis(tweens, object(), Axis::X, away ? -2 * d : -d, 0.25f); break;
    }
    t.ease(Ease::InOutCubic);
    return t;
}

engine::Routine movingplatform::movingroutine() {
    co_await engine::wait_seconds(scene().random().range_float(2.1f, 3.0f));
    const double step = scene().fixed_step();
    for (;;) {
        engine::Tween out = move(true);
        co_await out;
        // Not awaited, so the meter drains during the wait below rather than before it.
        start(startmeter(meter, 1, step));
        co_await engine::wait_seconds(1);
        engine::Tween back = move(false);
        co_await back;
        start(startmeter(meter, 3, step));
        co_await engine::wait_seconds(3);
    }
}

} // namespace vorla::game
