/*
 * Counts a time down in fixed steps and shows the remaining share as the fill; without a meter the
 * countdown still runs.
 */
#include "game/tiles/tile_meter.h"

namespace vorla::game {

engine::Routine startmeter(engine::Image* meter, float time, double fixed_step) {
    float counter = time;
    while (counter > 0) {
        counter -= static_cast<float>(fixed_step);
        if (meter) meter->fill_amount = counter / time;
        co_await engine::next_fixed_step();
    }
}

} // namespace vorla::game
