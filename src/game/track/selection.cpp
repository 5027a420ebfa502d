// Which kind of tile stands in each lane of a new row.
#include "game/track/mapgenerator.h"

#include "game/rules/manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorla::game {

namespace {
// The two tables are separate lists with separate entries, so a kind listed in both has its chance
// recorded, reset and drifted once in each.
template <typename F>
void for_every_entry(std::vector<platformobjectsdata>& a, std::vector<platformobjectsdata>& b, F f) {
    for (auto& e : a) f(e);
    for (auto& e : b) f(e);
}
} // namespace

// The configured chances have to be captured before the first drift changes them; resetchances
// copies back what is stored here, and startchance is 0 until then.
void mapgenerator::setstartchances() {
    for_every_entry(normalplatformobjects, allplatformobjects, [](platformobjectsdata& e) { e.startchance = e.chance; });
}

void mapgenerator::resetchances() {
    normalizeplatforms();
    for_every_entry(normalplatformobjects, allplatformobjects, [](platformobjectsdata& e) { e.chance = e.startchance; });
    currentplatformid = 0;
}

// Rounds down to a whole step: 300 gives floor(2.3) = 2, so 260, and anything from 0 to 129 gives
// 0.
int mapgenerator::currentscorelevel() const {
    const int m = std::max(ctx.get_int("highestscore"), manager::ins()->score);
    return static_cast<int>(std::floor(static_cast<float>(m) / 130.0f)) * 130;
}

// Weighted pick by running totals. Chances 50, 30 and 20 give placements 50, 80 and 100, so r = 60
// passes the first entry and returns index 1. An entry above the score level adds nothing to the
// total.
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
    // Reached for an empty table, or when r is not below any placement, so callers get index 0.
    return 0;
}

std::array<int, 3> mapgenerator::generatestartplatformids() const {
    switch (currentplatformid) {
    case 1: return {0, 0, 4};
    case 2: return {4, 0, 4};
    default: return {0, 0, 0};
    }
}

// One random lane draws from the normal table and the other two from the full one. The right side
// of each assignment is evaluated first, so the kind is drawn before its lane; reordering changes
// the random sequence.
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
    ids[pick_lane()] = processnormalplatformobjectid();
    ids[pick_lane()] = processallplatformobjectid();
    ids[pick_lane()] = processallplatformobjectid();
    // Drifting after the three draws lets the whole row use the same chances.
    drift();
    return ids;
}

// The limits apply after the change is added: 99.5 with a change of 2 becomes 100, and 3 with a
// change of -5 becomes 1.
void mapgenerator::drift() {
    for_every_entry(normalplatformobjects, allplatformobjects,
                    [](platformobjectsdata& e) { e.chance = std::clamp(e.chance + e.change, 1.0f, 100.0f); });
}

} // namespace vorla::game
