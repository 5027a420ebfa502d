#include "game/rules/collider.h"

#include "engine/game_object.h"
#include "engine/trigger_shape.h"
#include "game/audio/soundmanager.h"
#include "game/tiles/platform.h"

namespace vorla::game {

namespace {

// Across the lane, the halves meet edge to edge: the left one holds its left edge and the
// right one its right, so a centre exactly on the seam is over one half, not both.
bool across_over(const engine::TriggerShape& volume, float x) {
    const float centre = volume.world_center().x;
    const float half = volume.world_half_extents().x;
    return x >= centre - half && x < centre + half;
}

} // namespace

bool collider::ball_centre_over_other_half(const engine::TriggerShape& ball) const {
    const engine::GameObject* tile = object().parent();
    const auto* mine = object().get<engine::TriggerShape>();
    if (!tile || !mine) return false;
    const float x = ball.world_center().x;
    if (across_over(*mine, x)) return false;
    for (const engine::GameObject* child : tile->children()) {
        if (child == &object() || !child->get<collider>()) continue;
        const auto* volume = child->get<engine::TriggerShape>();
        if (volume && volume->active_and_enabled() && across_over(*volume, x)) return true;
    }
    return false;
}

void collider::on_trigger_enter(engine::TriggerShape& other) {
    if (ball_centre_over_other_half(other)) return;
    platform->stepped(type);
    const int index = scene().random().range_int(soundrange[0], soundrange[1]);
    soundmanager::ins()->play(index);
    if (!particleeffectobject) return;
    particleeffectobject->set_position(other.object().position() + engine::Vec3(0, 0.2f, 0));
    particleeffectobject->set_active(true);
}

} // namespace vorla::game
