#include "app/headless/autopilot.h"

#include "app/session.h"
#include "engine/ui.h"
#include "game/ball/ball.h"
#include "game/rules/collider.h"
#include "game/rules/manager.h"
#include "game/track/mapgenerator.h"
#include "replay/replay.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace vorla::headless {

using engine::GameObject;

namespace {

// How much a landing of this type is worth to a player who wants a long game.
float worth(const std::string& type, const game::manager& m, bool greedy, float hungry_below) {
    if (type == "Spiked") return -100;
    if (!greedy) return 1; // a player who never looks at the meter: any safe tile will do
    // Boost matters only once it runs low, and only to a player who watches the meter.
    const bool hungry = greedy && m.boost < hungry_below;
    if (type == "Booster") return hungry ? 8 : 1.5f;
    if (type == "Mover") return hungry ? 5 : 2;
    if (type == "Perfect" || type == "Turnspike" || type == "Small") return hungry ? 4 : 1.5f;
    if (type == "Large") return 2.5f;
    if (type == "Normal") return 1;
    return -50;
}

struct Spot {
    float x;
    float value;
};

// The best place to land on one tile: over the trigger with the best type.
Spot best_spot(const GameObject& tile, const game::manager& m, bool greedy, float hungry_below) {
    Spot best{tile.position().x, -std::numeric_limits<float>::infinity()};
    for (const GameObject* child : tile.children()) {
        const auto* contact = child->get<game::collider>();
        if (!contact) continue;
        const float value = worth(contact->type, m, greedy, hungry_below);
        if (value > best.value) best = {child->position().x, value};
    }
    return best;
}

const game::platformdata* row_at(const game::mapgenerator& map, float z) {
    for (const auto& row : map.platforms)
        if (row.subplatforms.size() == 3 && std::abs(row.subplatforms[1]->position().z - z) < 0.5f) return &row;
    return nullptr;
}

} // namespace

std::optional<BotSkill> BotSkill::parse(std::string_view text) {
    using M = Meter;
    // The levels: a casual player, the player the bot has always been (it lapses now and
    // then and watches the meter in half its games), and two that never lapse, one blind to
    // the meter and one that steers for boost when it runs low.
    if (text == "novice") return BotSkill{"novice", 0.04f, M::ignores};
    if (text == "player") return BotSkill{"player", 0.015f, M::either};
    if (text == "blind") return BotSkill{"blind", 0.0f, M::ignores};
    if (text == "expert") return BotSkill{"expert", 0.0f, M::watches, 50};
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // strtof, not from_chars: the web build's libc++ has no from_chars for floats.
    const std::string number(text.substr(0, colon));
    const std::string_view meter = text.substr(colon + 1);
    char* end = nullptr;
    const float lapse = std::strtof(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !(lapse >= 0 && lapse <= 1)) return std::nullopt;
    if (meter == "watch") return BotSkill{std::string(text), lapse, M::watches};
    if (meter == "ignore") return BotSkill{std::string(text), lapse, M::ignores};
    if (meter == "either") return BotSkill{std::string(text), lapse, M::either};
    return std::nullopt;
}

const char* BotSkill::names() { return "novice, player, blind, expert, or <lapse 0-1>:<watch|ignore|either>"; }

float Autopilot::choose_target(app::Session& session, int row_index) {
    const game::manager& m = *session.built().manager;
    const game::platformdata* row = row_at(*session.built().mapgenerator, row_index * m.platformzdistance);
    if (!row) return 0;
    Spot best{0, -std::numeric_limits<float>::infinity()};
    for (int lane = 0; lane < 3; ++lane) {
        const GameObject& tile = *row->subplatforms[lane];
        Spot spot = best_spot(tile, m, greedy_, hungry_below_);
        // A moving tile away from its lane, or sunk, is no place to land; nor one whose meter
        // says it is about to leave or turn.
        const float home = (lane - 1) * m.platformxdistance;
        if (std::abs(tile.position().x - home) > 0.5f || tile.position().y < -1) spot.value -= 20;
        if (const GameObject* meter = tile.find_child("meter"))
            if (const auto* image = meter->get<engine::Image>(); image && image->fill_amount < 0.3f) spot.value -= 10;
        // Like a player, it changes lanes only when that is worth the trouble.
        spot.value -= std::abs(spot.x - session.built().ball->object().position().x) * 0.45f;
        if (spot.value > best.value) best = spot;
    }
    // Now and then a lapse: a random lane, or a sloppy aim.
    if (random_.range_float(0, 1) > skill_) return (random_.range_int(0, 3) - 1) * m.platformxdistance;
    return best.x + random_.range_float(-1.2f, 1.2f) * (1 - skill_) * 4;
}

float Autopilot::steer(app::Session& session) {
    const game::manager& m = *session.built().manager;
    if (!m.gameactive) {
        planned_row_ = -1;
        return 0;
    }
    if (planned_row_ < 0) { // this game's temper
        const bool coin = random_.range_float(0, 1) < 0.5f;
        greedy_ = meter_ == BotSkill::Meter::either ? coin : meter_ == BotSkill::Meter::watches;
    }
    // Re-plan as each hop begins, and once more late in the hop when tiles have moved.
    const float z = session.built().ball->object().position().z;
    const float left = m.platformid * m.platformzdistance - z;
    if (m.platformid != planned_row_) {
        planned_row_ = m.platformid;
        replanned_ = false;
        target_x_ = choose_target(session, m.platformid);
    } else if (!replanned_ && left < 3) {
        replanned_ = true;
        target_x_ = choose_target(session, m.platformid);
    }
    const float position = session.built().ball->position;
    // In whole quanta, as the rules take drags: once on target it stops dragging, instead of
    // chasing the last fraction of a quantum back and forth.
    const float quanta = std::round((target_x_ - position) * 100 / m.dragsensitivity / replay::drag_quantum);
    return quanta * replay::drag_quantum;
}

} // namespace vorla::headless
