/*
 * An endless back-and-forth tween moves the widget's horizontal offset while the object is
 * enabled, and disabling ends it.
 */
#include "game/ui/finger_swipe.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace vorla::game {

void finger_swipe::on_enable() {
    auto* widget = object().get<engine::Widget>();
    if (!widget) return;
    // Starting at the left end makes the swing symmetric: -200 to 200 by default.
    widget->offset.x = -span;
    engine::tween::value(scene().tweens(), widget->offset.x, &object(), span, seconds)
        .ease(engine::Ease::InOutSine)
        .yoyo_forever();
}

void finger_swipe::on_disable() {
    if (auto* widget = object().get<engine::Widget>()) scene().tweens().kill_target(&widget->offset.x);
}

} // namespace vorla::game
