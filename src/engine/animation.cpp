/*
 * Runs a squash in two tweens, one after the other; play() stops a clip still under way before
 * starting anew, and does nothing without a target.
 */
#include "engine/animation.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace vorla::engine {

void Animation::play() {
    if (!target) return;
    stop("clip");
    start("clip", clip());
}

Routine Animation::clip() {
    // At the default duration of 0.3 the squash takes 0.105 and the return 0.195.
    Tween down = tween::scale_y(scene().tweens(), *target, squash, duration * 0.35f);
    down.ease(Ease::OutQuad);
    co_await down;
    Tween back = tween::scale_y(scene().tweens(), *target, 1, duration * 0.65f);
    back.ease(Ease::OutBack);
    co_await back;
}

} // namespace vorla::engine
