/*
 * After a random delay of 1.6 to 3 seconds, turns a tile by 180 degrees in a quarter of a second,
 * rests for three seconds while its meter drains, and repeats.
 */
#include "game/tiles/turningplatform.h"

#include "engine/scene.h"
#include "engine/steady_math.h"
#include "engine/tween.h"
#include "game/tiles/platform.h"

#include <glm/gtc/quaternion.hpp>

namespace vorla::game {

using engine::Ease;
namespace tween = engine::tween;

engine::Routine turningplatform::turningroutine() {
    co_await engine::wait_seconds(scene().random().range_float(1.6f, 3.0f));
    const double step = scene().fixed_step();
    for (;;) {
        // Half a turn about the vertical axis, to an absolute end: today's yaw plus 180.
        const engine::Quat half_turn = engine::steady::angle_axis(glm::pi<float>(), engine::Vec3(0, 1, 0));
        const engine::Quat end = object().local_rotation() * half_turn;
        engine::Tween turn = tween::rotate(scene().tweens(), object(), end, 0.25f);
        turn.ease(Ease::InOutCubic);
        // Waits for the turn to finish, since the next end is built from the rotation reached by
        // then.
        co_await turn;
        start(startmeter(meter, 3, step));
        co_await engine::wait_seconds(3);
    }
}

} // namespace vorla::game
