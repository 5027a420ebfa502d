/*
 * Eases its object toward a target built from the ball's last position above -10, using 11/15 of
 * its x: a ball at 7.5 gives 5.5.
 */
#include "game/ball/camerafollow.h"

#include "engine/game_object.h"

#include <algorithm>

namespace vorla::game {

void camerafollow::on_fixed_update() {
    const engine::Vec3 ball = player->position();
    if (ball.y > -10) playerposition = ball;
    const engine::Vec3 target(playerposition.x * 11 / 15, offsetposition.y, playerposition.z + offsetposition.z);
    const engine::Vec3 current = object().position();
    object().set_position(current + (target - current) * std::clamp(positionease, 0.0f, 1.0f));
}

} // namespace vorla::game
