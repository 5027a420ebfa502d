// The player's name: made up on first launch, changed through the keyboard.
#include "game/ui/uimanager.h"

#include "engine/scene.h"
#include "game/services/databasemanager.h"

#include <string>

namespace vorla::game {

void uimanager::setname() {
    if (!ctx.get_string("username").empty()) return;
    const int n = scene().random().range_int(10000, 100000);
    ctx.set_string("username", "G-" + std::to_string(n));
}

void uimanager::changeusername(const std::string& namevalue) {
    ctx.set_string("username", namevalue);
    updatehighscore();
    databasemanager::ins()->savedata();
}

} // namespace vorla::game
