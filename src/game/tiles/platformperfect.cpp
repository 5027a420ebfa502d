/*
 * Handles a landing like the base class, but first destroys the marker and clears its pointer, so
 * a repeated call skips it.
 */
#include "game/tiles/platformperfect.h"

#include "engine/scene.h"
#include "game/rules/manager.h"

namespace vorla::game {

void platformperfect::stepped(const std::string& type) {
    if (canvasobject) {
        scene().destroy(*canvasobject);
        canvasobject = nullptr;
    }
    animate();
    switchoff();
    manager::ins()->ballcollided(type);
}

void platformperfect::animate() { platform::animate(); }

} // namespace vorla::game
