#include "game/rules/collider.h"

#include "game/audio/soundmanager.h"
#include "engine/trigger_shape.h"
#include "engine/game_object.h"
#include "game/tiles/platform.h"

namespace vorla::game {

void collider::on_trigger_enter(engine::TriggerShape& other) {
    platform->stepped(type);
    const int index = scene().random().range_int(soundrange[0], soundrange[1]);
    soundmanager::ins()->play(index);
    if (!particleeffectobject) return;
    particleeffectobject->set_position(other.object().position() + engine::Vec3(0, 0.2f, 0));
    particleeffectobject->set_active(true);
}

} // namespace vorla::game
