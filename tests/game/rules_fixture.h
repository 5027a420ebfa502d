#pragma once
// What the rules, track, tile and screen tests share, on top of the whole-game fixture.
#include "support/game_fixture.h"

#include "engine/game_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorla::test {

// Every tile of the track, start patterns included, is the template named `kind`, and the
// chance tables hold one entry each that never drifts.
inline nlohmann::json only_kind(nlohmann::json scene, const std::string& kind) {
    auto& map = scene["mapgenerator"];
    nlohmann::json chosen;
    for (const auto& tile : map["platformobjects"])
        if (tile["name"] == kind) chosen = tile;
    EXPECT_FALSE(chosen.is_null()) << "no template named " << kind;
    for (auto& tile : map["platformobjects"]) tile = chosen;
    for (const char* table : {"normalplatformobjects", "allplatformobjects"}) {
        map[table] = nlohmann::json::array({map[table][0]});
        map[table][0]["change"] = 0;
    }
    return scene;
}

// The start row and the start patterns as the scene has them; every drawn tile is `kind`.
// An entry of a table stands for the template at its index, so the entries before the
// kind's are there only to be skipped.
inline nlohmann::json drawn_only(nlohmann::json scene, const std::string& kind) {
    auto& map = scene["mapgenerator"];
    std::size_t index = 0;
    while (index < map["platformobjects"].size() && map["platformobjects"][index]["name"] != kind) ++index;
    EXPECT_LT(index, map["platformobjects"].size()) << "no template named " << kind;
    nlohmann::json table = nlohmann::json::array();
    for (std::size_t i = 0; i <= index; ++i) {
        const bool it = i == index;
        table.push_back({{"platformname", it ? kind : "skipped"},
                         {"chance", 50},
                         {"change", 0},
                         {"requiredscore", it ? 0 : 1000000}});
    }
    map["normalplatformobjects"] = table;
    map["allplatformobjects"] = table;
    return scene;
}

// Touches, then runs until that game's first hop has begun (for a second game in one run).
inline void start_next_game(Game& g) {
    const std::size_t hops = g.count("hop");
    g.touch();
    g.run_until([&] { return g.count("hop") > hops; }, 5);
}

// Fixed steps run so far: one every 0.02 s of game time, at most one per 60 fps frame.
inline long fixed_steps(Game& g) { return std::lround(std::floor(g.scene().time() / g.scene().fixed_step() + 1e-6)); }

// Runs frames up to and including the next one that holds a fixed step.
inline void step_fixed(Game& g) {
    const long before = fixed_steps(g);
    while (fixed_steps(g) == before) g.frame();
}

// The boost modes the trace reported, in order.
inline std::vector<std::string> boost_modes(const Game& g) {
    std::vector<std::string> modes;
    for (const auto& e : g.of("boost")) modes.push_back(e.fields["mode"]);
    return modes;
}

inline std::size_t sounds_played(const Game& g, int index) {
    std::size_t n = 0;
    for (const auto& e : g.of("sound")) n += e.fields["index"] == index;
    return n;
}

inline double first_time(const Game& g, const std::string& ev) {
    const auto events = g.of(ev);
    return events.empty() ? -1 : events.front().t;
}

// The value a meter must hold before a fixed step for the step's drain to leave exactly `after`.
inline float boost_before_drain(Game& g, float after) {
    const float drain = 2.5f * static_cast<float>(g.scene().fixed_step());
    float before = after + drain;
    for (int i = 0; i < 64 && before - drain != after; ++i)
        before = std::nextafter(before, before - drain < after ? 1000.0f : -1000.0f);
    EXPECT_EQ(before - drain, after) << "no float drains to " << after;
    return before;
}

// Two rotations are the same orientation when their quaternions agree up to sign.
inline bool same_orientation(engine::Quat a, engine::Quat b, float tolerance = 1e-4f) {
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < tolerance;
}

inline engine::Color rgb(int r, int g, int b) { return engine::rgb255(r, g, b); }

// Sees every trace event the moment it is recorded, in the middle of whatever records it.
inline void listen(Game& g, headless::JsonlTrace::Listener listener) {
    static_cast<headless::JsonlTrace&>(g.session().context().trace).listen(std::move(listener));
}

} // namespace vorla::test
