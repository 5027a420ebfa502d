/*
 * Asks the watch once per enabling whether to show the face, and runs an endless pulse until
 * disabled.
 */
#include "game/ui/newbest_badge.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace vorla::game {

void newbest_badge::on_enable() {
    if (!face) return;
    const bool shown = watch && watch->newbest();
    face->set_active(shown);
    if (!shown) return;
    // The last pulse may have been stopped at another size.
    face->set_local_scale({1, 1, 1});
    engine::tween::scale_uniform(scene().tweens(), *face, 1.12f, 0.4f).ease(engine::Ease::InOutQuad).yoyo_forever();
}

void newbest_badge::on_disable() {
    if (face) scene().tweens().kill_target(face);
}

} // namespace vorla::game
