/*
 * Times a burst in scene time and switches its object off once duration has passed.
 */
#include "engine/render.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace vorla::engine {

void BurstEffect::on_enable() { started = scene().time(); }

void BurstEffect::on_update() {
    if (scene().time() - started >= duration) object().set_active(false);
}

} // namespace vorla::engine
