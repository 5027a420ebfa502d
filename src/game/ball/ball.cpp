#include "game/ball/ball.h"

#include "game/rules/manager.h"

#include <algorithm>

namespace vorla::game {

using engine::Axis;
using engine::Ease;
namespace tween = engine::tween;

void ball::startjump() { start("jumproutine", jumproutine()); }

void ball::jump() {
    manager::ins()->state = "Jumping";
    bounce();
    // The landing cuts the old hop short, so its routine and tweens must go first; otherwise two
    // hops would drive the same axes and the old one could still report a fall.
    stopjump();
    start("jumproutine", jumproutine());
}

void ball::bounce() {
    object().set_local_scale({2, 1, 2});
    placefoot(); // flattened, the ball still stands on the tile
    tween::scale_y(scene().tweens(), object(), 2, 0.4f);
    squash();
}

void ball::placefoot() {
    const float stretch = object().local_scale().y;
    if (squash_pivot && stretch > 1e-4f) squash_pivot->set_local_position({0, footdrop / stretch, 0});
}

// The body flattens and widens on the tile for a moment, then springs back.
void ball::squash() {
    constexpr engine::Vec3 squashed{1.25f, 0.8f, 1.25f};
    constexpr float seconds = 0.1f;
    if (!squash_pivot) return;
    auto& tweens = scene().tweens();
    tweens.kill("squash");
    squash_pivot->set_local_scale(squashed);
    squash_pivot->restart_pose(); // flattened at once, not drawn flattening
    tween::scale(tweens, *squash_pivot, engine::Vec3(1), seconds).ease(Ease::OutQuad).id("squash");
}

void ball::stopjump() {
    stop("jumproutine");
    auto& tweens = scene().tweens();
    tweens.kill("domovez");
    tweens.kill("domoveyup");
    tweens.kill("domoveydown");
}

engine::Routine ball::jumproutine() {
    manager& m = *manager::ins();
    // With platformid 7 and nextplatformincrease 2, the hop runs from row 5 to row 7.
    const int to = m.platformid;
    const int from = to - m.nextplatformincrease;
    const float distance = m.platformzdistance;
    engine::Vec3 p = object().position();
    object().set_position({p.x, 0, from * distance});
    // Put on the row it leaves, not moved there: its first step tests only where it rises to,
    // so a hard steer out of a landing at a tile's edge never touches the neighbouring tile.
    contact->restart_sweep();

    const float hop = m.jumpseconds - m.jumptimedecrease;
    ctx.trace.record("hop", {{"from", from}, {"to", to}, {"T", hop}});
    auto& tweens = scene().tweens();
    // Forward travel takes the whole hop while the height takes half up and half down: a 0.5
    // second hop rises for 0.25 seconds and falls for 0.25.
    tween::move_axis(tweens, object(), Axis::Z, to * distance, hop).ease(Ease::OutSine).id("domovez");
    // Named before the wait: a temporary in a co_await expression is a known compiler trap.
    engine::Tween rise = tween::move_axis(tweens, object(), Axis::Y, 5, hop / 2);
    rise.ease(Ease::OutSine).id("domoveyup");
    co_await rise;
    engine::Tween fall = tween::move_axis(tweens, object(), Axis::Y, 0, hop / 2);
    fall.ease(Ease::InSine).id("domoveydown");
    co_await fall;
    // Reached only if no landing stopped the routine during the fall. The call leads back through
    // ball::fell to stopjump, which stops this very routine, so it has to stay the last step.
    m.fell();
}

void ball::drag(float newposition) {
    const manager& m = *manager::ins();
    position += m.dragsensitivity * newposition / 100;
    const float limit = m.gameactive ? 10.0f : 5.0f;
    // The target itself is limited, so dragging past the edge stores nothing up and steering back
    // takes effect at once.
    position = std::clamp(position, -limit, limit);
}

engine::Routine ball::dragroutine() {
    position = 0;
    for (;;) {
        engine::Vec3 p = object().position();
        // Each fixed step closes 22% of the remaining gap: toward a target of 10, x goes from 0 to
        // 2.2 and then to 3.916.
        p.x += (position - p.x) * 0.22f;
        object().set_position(p);
        co_await engine::next_fixed_step();
    }
}

void ball::resetball() {
    auto& tweens = scene().tweens();
    tweens.kill("fade");
    tweens.kill("scale");
    tweens.kill("falldown");
    ballmaterial->color = {1, 1, 1, 1};
    contact->set_enabled(true);
    object().set_position({0, 0, 0});
    contact->restart_sweep();
    // Put back at the start, not flown there: no frame draws it on the way, and the trails
    // start afresh instead of streaking back from where the last game ended.
    object().restart_pose();
    for (engine::GameObject* trail : particleobjects)
        if (auto* effect = trail ? trail->get<engine::TrailEffect>() : nullptr) effect->restart();
    balltransform->set_local_scale({1, 1, 1});
    tweens.kill("squash");
    if (squash_pivot) squash_pivot->set_local_scale({1, 1, 1});
}

void ball::stopball() {
    // With the contact off, the ending ball cannot land on a tile while it drops or fades.
    contact->set_enabled(false);
    stopjump();
    activateboost(false);
    stop("dragroutine");
}

void ball::fell() {
    stopball();
    manager& m = *manager::ins();
    m.state = "Fell";
    const float seconds = m.jumpseconds - m.jumptimedecrease;
    tween::move_axis(scene().tweens(), object(), Axis::Y, -20, seconds).ease(Ease::Linear).id("falldown");
}

void ball::timeout() { fadeandswell("Time Out"); }

void ball::spiked() { fadeandswell("Spiked"); }

void ball::fadeandswell(const char* state) {
    stopball();
    manager::ins()->state = state;
    ballmaterial->color = {1, 1, 1, 1};
    ballrenderer->material = ballmaterial;
    auto& tweens = scene().tweens();
    tween::fade(tweens, ballmaterial->color, &object(), 0, 0.5f).id("fade");
    tween::scale_uniform(tweens, *balltransform, 2, 0.5f).id("scale");
}

void ball::activateboost(bool value) {
    // Both effects go off first, so the chosen one is switched on afresh even if it was already
    // showing.
    particleobjects[0]->set_active(false);
    particleobjects[1]->set_active(false);
    const int look = value ? 1 : 0;
    tween::color(scene().tweens(), ballmaterial->color, &object(), ballcolors[look], 0.2f);
    particleobjects[look]->set_active(true);
}

} // namespace vorla::game
