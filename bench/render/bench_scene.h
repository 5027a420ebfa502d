#pragma once
#include "engine/scene.h"

namespace vorla::bench {

// What a frame in play holds: 27 rows of three lanes (about 80 tiles and their arrows,
// spikes, rings and meters), the ball with its trail, and the HUD with a leaderboard,
// some 15 widgets in all.
void build_play_scene(engine::Scene& scene);

} // namespace vorla::bench
