/*
 * Eases a tile to its resting height over a random half to two seconds, handles a landing on it,
 * and supplies the countdown for tile meters.
 */
#include "game/tiles/platform.h"

#include "engine/scene.h"
#include "engine/tween.h"
#include "game/rules/manager.h"

namespace vorla::game {

void platform::on_first_frame() {
    const float seconds = scene().random().range_float(0.5f, 2.0f);
    engine::tween::move_axis(scene().tweens(), object(), engine::Axis::Y, -0.13f, seconds).ease(engine::Ease::OutCubic);
}

void platform::switchoff() {
    for (engine::TriggerShape* c : colliders) c->set_enabled(false);
}

void platform::stepped(const std::string& type) {
    animate();
    switchoff();
    manager::ins()->ballcollided(type);
}

void platform::animate() {
    if (animation) animation->play();
}

// At time 3 and step 0.02 the first fill is 2.98 / 3, about 0.993; a time of 0 skips the loop and
// its division.
engine::Routine startmeter(engine::Image* meter, float time, double fixed_step) {
    float counter = time;
    while (counter > 0) {
        counter -= static_cast<float>(fixed_step);
        if (meter) meter->fill_amount = counter / time;
        co_await engine::next_fixed_step();
    }
}

} // namespace vorla::game
