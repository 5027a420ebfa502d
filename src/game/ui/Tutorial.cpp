/*
 * Enabling the overlay makes it opaque and starts an eight-second wait, followed by a one-second
 * fade to zero; experienced players have it switched off at once.
 */
#include "game/ui/Tutorial.h"

#include "engine/game_object.h"
#include "engine/tween.h"

namespace vorla::game {

void Tutorial::on_enable() {
    if (ctx.get_int("highestscore") > 250) {
        object().set_active(false);
        return;
    }
    canvasGroup->alpha = 1;
    start("FingerAnimationRoutine", FingerAnimationRoutine());
}

void Tutorial::on_disable() {
    // Hiding can come during the wait or during the fade, so both are ended.
    stop("FingerAnimationRoutine");
    scene().tweens().kill("TutorialCanvasFade");
}

engine::Routine Tutorial::FingerAnimationRoutine() {
    co_await engine::wait_seconds(8);
    engine::tween::value(scene().tweens(), canvasGroup->alpha, &object(), 0, 1).id("TutorialCanvasFade");
}

} // namespace vorla::game
