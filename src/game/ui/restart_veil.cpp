/*
 * Covers each start but the first with an opaque image, which a routine holds, fades out and then
 * disables.
 */
#include "game/ui/restart_veil.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "game/ui/uimanager.h"

namespace vorla::game {

void restart_veil::on_enable() {
    if (!veil) return;
    // A fade still running from an earlier start would lower the alpha set below.
    scene().tweens().kill_target(&veil->color);
    // The first game's camera already rests behind the ball: nothing to hide.
    if (first_) {
        first_ = false;
        veil->set_enabled(false);
        return;
    }
    engine::Color ground = uimanager::ins() ? uimanager::ins()->currentcolor : veil->color;
    // Needed when the veil's own colour is reused, as the last fade took its alpha to 0.
    ground.a = 1;
    veil->color = ground;
    veil->set_enabled(true);
    start("liftroutine", liftroutine());
}

engine::Routine restart_veil::liftroutine() {
    co_await engine::wait_seconds(holdseconds);
    engine::Tween lift = engine::tween::fade(scene().tweens(), veil->color, &veil->object(), 0, fadeseconds);
    lift.ease(engine::Ease::InOutQuad);
    co_await lift;
    veil->set_enabled(false);
}

} // namespace vorla::game
