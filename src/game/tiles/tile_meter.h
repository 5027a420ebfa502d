#pragma once
#include "engine/routine.h"
#include "engine/ui.h"

namespace vorla::game {

// Drains a tile's meter from full to empty over `time` seconds, one fixed step at a time.
engine::Routine startmeter(engine::Image* meter, float time, double fixed_step);

} // namespace vorla::game
