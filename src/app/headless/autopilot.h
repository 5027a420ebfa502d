#pragma once
#include "engine/random.h"

#include <cstdint>

namespace vorla::app {
class Session;
}

namespace vorla::headless {

// A bot that plays with the same drags a finger would make: it picks the tile of the next
// row most worth landing on and steers to it. It errs now and then (a wrong lane, a late or
// sloppy drag), so that it meets every fate.
class Autopilot {
public:
    explicit Autopilot(std::uint64_t seed, float skill = 0.985f) : random_(seed ^ 0x5eedf00dULL), skill_(skill) {}

    // Called once per frame before the frame runs; returns the drag to make, in pixels.
    float steer(app::Session& session);

private:
    float choose_target(app::Session& session, int row);

    engine::Random random_;
    float skill_;
    int planned_row_ = -1;
    bool replanned_ = false;
    bool greedy_ = true;
    float target_x_ = 0;
};

} // namespace vorla::headless
