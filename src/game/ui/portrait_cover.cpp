/*
 * Matches the cover to the screen's orientation, calling set_active() only when its state has to
 * change.
 */
#include "game/ui/portrait_cover.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace vorla::game {

void portrait_cover::follow() {
    if (!cover) return;
    const bool wanted = scene().screen().landscape();
    if (cover->active_self() != wanted) cover->set_active(wanted);
}

} // namespace vorla::game
