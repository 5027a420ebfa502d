// Building rows at the far end of the track and removing them behind the ball.
#include "game/track/mapgenerator.h"

#include "game/ball/ball.h"
#include "game/rules/manager.h"

namespace vorla::game {

// Appends rows one platformzdistance apart. The list must already hold a row with a tile, because
// the first new row takes its z from it; a value below 1 adds nothing.
void mapgenerator::addplatformsroutine(int value) {
    if (value < 1) return;
    const manager& m = *manager::ins();
    for (int n = 0; n < value; ++n) {
        platforms.emplace_back();
        const auto ids = currentplatformid <= 2 ? generatestartplatformids() : generateplatformids();
        nlohmann::json row_ids = nlohmann::json::array();
        for (int lane = 0; lane < 3; ++lane) {
            const float z_prev = platforms[platforms.size() - 2].subplatforms[0]->position().z;
            // A lane spacing of 5 gives x values of -5, 0 and 5; the height of 40 is where the
            // tile's drop begins.
            const engine::Vec3 at((lane - 1) * m.platformxdistance, 40, z_prev + m.platformzdistance);
            engine::GameObject& tile = scene().instantiate(platformobjects[ids[lane]], at, engine::identity_rotation);
            platforms.back().subplatforms.push_back(&tile);
            tile.set_parent(&object());
            tile.set_local_scale(platformsize);
            row_ids.push_back(ids[lane]);
        }
        ctx.trace.record("row", {{"index", currentplatformid}, {"ids", row_ids}});
        ++currentplatformid;
    }
}

void mapgenerator::processnextplatforms(int value) {
    destroyplatforms();
    addplatformsroutine(value);
}

// Leaves the row's pointers dangling, so callers must remove the row from the list right after.
void mapgenerator::destroyrow(platformdata& row) {
    for (engine::GameObject* tile : row.subplatforms) scene().destroy(*tile);
    for (engine::GameObject* side : row.sides) scene().destroy(*side);
}

void mapgenerator::destroyplatforms() {
    const float b = manager::ins()->ball->object().position().z;
    while (platforms.size() > 1) {
        const float c = platforms[1].subplatforms[1]->position().z;
        // Rows lie in order of z, so the first one near enough ends the loop. With the ball at 42,
        // a row at 30 goes and one at 40 stays.
        if (!(b - 10 > c)) return;
        destroyrow(platforms[1]);
        platforms.erase(platforms.begin() + 1);
    }
}

void mapgenerator::destroyallplatforms() {
    while (platforms.size() > 1) {
        destroyrow(platforms.back());
        platforms.pop_back();
    }
}

} // namespace vorla::game
