#pragma once
#include "engine/random.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorla::app {
class Session;
}

namespace vorla::headless {

// How well the bot plays: how often it lapses (a random lane instead of the best one, and an
// aim that much sloppier) and whether it steers for boost when the meter runs low (the
// expert looks at the meter sooner than the everyday player).
struct BotSkill {
    enum class Meter { watches, ignores, either }; // either: decided anew for each game, half and half
    std::string name;
    float lapse = 0.015f; // share of the hops it takes a random lane on
    Meter meter = Meter::either;
    float hungry_below = 30; // a bot that watches the meter steers for boost below this

    // A named level ("novice", "player", "blind", "expert") or "<lapse>:<watch|ignore|either>",
    // e.g. "0.02:watch"; nothing for anything else.
    static std::optional<BotSkill> parse(std::string_view text);
    // The levels by name, for the usage text.
    static const char* names();
};

// A bot that plays with the same drags a finger would make: it picks the tile of the next
// row most worth landing on and steers to it. It errs now and then (a wrong lane, a late or
// sloppy drag), so that it meets every fate.
class Autopilot {
public:
    explicit Autopilot(std::uint64_t seed, const BotSkill& skill = {"player"})
        : random_(seed ^ 0x5eedf00dULL), skill_(1 - skill.lapse), meter_(skill.meter),
          hungry_below_(skill.hungry_below) {}

    // Called once per frame before the frame runs; returns the drag to make, in pixels.
    float steer(app::Session& session);

private:
    float choose_target(app::Session& session, int row);

    engine::Random random_;
    float skill_;
    BotSkill::Meter meter_;
    float hungry_below_;
    int planned_row_ = -1;
    bool replanned_ = false;
    bool greedy_ = true;
    float target_x_ = 0;
};

} // namespace vorla::headless
