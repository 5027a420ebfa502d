/*
 * Keeps a list of three-tile rows, adding at the back and removing near the front once the ball is
 * past. Rows 0 to 2 follow a fixed pattern; later ones come from weighted draws, whose chances
 * drift after each drawn row. The list's first entry survives both kinds of removal, because a new
 * row takes its z from the one before it. Size effects and building share platformsize, which
 * scales new tiles at once and is the target for standing ones. Start chances must be saved before
 * a reset copies them back.
 */
#include "game/track/mapgenerator.h"

#include "engine/tween.h"
#include "game/ball/ball.h"
#include "game/rules/manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vorla::game {

// Building rows at the far end of the track and removing them behind the ball.

void mapgenerator::addplatformsroutine(int value) {
    if (value < 1) return;
    const manager& m = *manager::ins();
    for (int n = 0; n < value; ++n) {
        platforms.emplace_back();
        const auto ids = currentplatformid <= 2 ? generatestartplatformids() : generateplatformids();
        for (int lane = 0; lane < 3; ++lane) {
            // The new row is already in the list, so size() - 2 is the row before it, which must
            // exist and have a tile.
            const float z_prev = platforms[platforms.size() - 2].subplatforms[0]->position().z;
            const engine::Vec3 at((lane - 1) * m.platformxdistance, 40, z_prev + m.platformzdistance);
            engine::GameObject& tile = scene().instantiate(platformobjects[ids[lane]], at, engine::identity_rotation);
            platforms.back().subplatforms.push_back(&tile);
            tile.set_parent(&object());
            tile.set_local_scale(platformsize);
        }
        ctx.trace.record("row", {{"index", currentplatformid}, {"ids", ids}});
        ++currentplatformid;
    }
}

void mapgenerator::processnextplatforms(int value) {
    destroyplatforms();
    addplatformsroutine(value);
}

// A removed row's tiles stop as destroyed ones would, and wait to be built again: a row built
// later takes them instead of making new ones.
void mapgenerator::destroyrow(platformdata& row) {
    scene().recycle(row.subplatforms);
    for (engine::GameObject* side : row.sides) scene().destroy(*side);
}

void mapgenerator::destroyplatforms() {
    const float b = manager::ins()->ball->object().position().z;
    while (platforms.size() > 1) {
        const float c = platforms[1].subplatforms[1]->position().z;
        // Rows run forward in z, so the first one still near ends the search: with the ball at 50,
        // a row at 39 goes and one at 40 stays.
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

// Which kind of tile stands in each lane of a new row.

namespace {
template <typename F>
void for_every_entry(std::vector<platformobjectsdata>& a, std::vector<platformobjectsdata>& b, F f) {
    for (auto& e : a) f(e);
    for (auto& e : b) f(e);
}
} // namespace

void mapgenerator::setstartchances() {
    for_every_entry(normalplatformobjects, allplatformobjects,
                    [](platformobjectsdata& e) { e.startchance = e.chance; });
}

void mapgenerator::resetchances() {
    normalizeplatforms();
    for_every_entry(normalplatformobjects, allplatformobjects,
                    [](platformobjectsdata& e) { e.chance = e.startchance; });
    // Back to 0, so the next three rows use the fixed start pattern again.
    currentplatformid = 0;
}

// A best of 300 and a score of 100 give floor(300 / 130) * 130 = 260.
int mapgenerator::currentscorelevel() const {
    const int m = std::max(ctx.get_int("highestscore"), manager::ins()->score);
    return static_cast<int>(std::floor(static_cast<float>(m) / 130.0f)) * 130;
}

// Chances become running totals, and the first total above r wins: chances 10, 30 and 60 give 10,
// 40 and 100, so an r of 25 picks index 1. Index 0 is the fallback when no total is larger. The
// result also indexes platformobjects, so table entries must follow its order.
int mapgenerator::draw(std::vector<platformobjectsdata>& table) {
    float total = 0;
    for (auto& e : table) {
        if (e.requiredscore > currentscorelevel()) continue;
        total += e.chance;
        e.chanceplacement = total;
    }
    const float r = scene().random().range_float(0, total);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (r < table[i].chanceplacement) return static_cast<int>(i);
    return 0;
}

std::array<int, 3> mapgenerator::generatestartplatformids() const {
    switch (currentplatformid) {
    case 1: return {0, 0, 4};
    case 2: return {4, 0, 4};
    default: return {0, 0, 0};
    }
}

std::array<int, 3> mapgenerator::generateplatformids() {
    std::array<int, 3> ids{};
    std::vector<int> free{0, 1, 2};
    // Picks one of the lanes still free, at random, and takes it off the list.
    auto pick_lane = [&] {
        const int k = scene().random().range_int(0, static_cast<int>(free.size()));
        const int lane = free[k];
        free.erase(free.begin() + k);
        return lane;
    };
    // The right side is evaluated first, so the kind is drawn before the lane; swapping them would
    // change the rows a seed gives.
    ids[pick_lane()] = processnormalplatformobjectid();
    ids[pick_lane()] = processallplatformobjectid();
    ids[pick_lane()] = processallplatformobjectid();
    drift();
    return ids;
}

// The floor of 1 keeps a shrinking chance from reaching zero: 3 with a change of -2 goes to 1 and
// stays there.
void mapgenerator::drift() {
    for_every_entry(normalplatformobjects, allplatformobjects,
                    [](platformobjectsdata& e) { e.chance = std::clamp(e.chance + e.change, 1.0f, 100.0f); });
}

// Every tile grows or shrinks for a while after a "Large" or "Small" landing.

void mapgenerator::changeplatformsize() {
    for (const platformdata& row : platforms)
        for (engine::GameObject* tile : row.subplatforms)
            engine::tween::scale(scene().tweens(), *tile, platformsize, 0.2f);
}

void mapgenerator::biggerplatforms(float duration) {
    platformsize = {1.3f, 1, 1.3f};
    // Either effect may still be running; its timer, left alive, could restore full size before
    // this one's duration is over.
    stop("smallerplatformsroutine");
    stop("biggerplatformsroutine");
    start("biggerplatformsroutine", biggerplatformsroutine(duration));
}

void mapgenerator::smallerplatforms(float duration) {
    platformsize = {0.8f, 1, 0.8f};
    stop("smallerplatformsroutine");
    stop("biggerplatformsroutine");
    start("smallerplatformsroutine", smallerplatformsroutine(duration));
}

void mapgenerator::normalizeplatforms() {
    stop("smallerplatformsroutine");
    stop("biggerplatformsroutine");
    platformsize = {1, 1, 1};
    changeplatformsize();
}

engine::Routine mapgenerator::biggerplatformsroutine(float duration) { return resizeroutine(duration); }

engine::Routine mapgenerator::smallerplatformsroutine(float duration) { return resizeroutine(duration); }

// Both effects: resize now, wait, then back to full size.
engine::Routine mapgenerator::resizeroutine(float duration) {
    changeplatformsize();
    co_await engine::wait_seconds(duration);
    platformsize = {1, 1, 1};
    // Rows added during the wait were built at the changed size, so they return to full size here
    // too.
    changeplatformsize();
}

} // namespace vorla::game
