#pragma once
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace vorla::test {

// Small scenes built the way the game builds its own: world +z ahead, lanes at x = -5, 0, 5,
// rows 10 apart, tiles resting at y = -0.13.

// A camera behind and above the start, pitched down towards the track.
engine::GameObject& add_track_camera(engine::Scene& scene, engine::Vec3 position = {0, 10, -16}, float pitch = 24);

// Rows of three tiles of every look (plain, booster arrow, spikes, perfect ring, moving
// meter, turning), some lanes left empty, and a cube beside every other row.
void add_track(engine::Scene& scene, int rows);

// The ball: a sphere with its own material, at `position`, scale 2.
engine::GameObject& add_ball(engine::Scene& scene, engine::Vec3 position);

// A backdrop, a score, a boost meter filled half, and a see-through panel with a
// two-line text, a right-aligned rank and a sprite (`sprite`, may be empty).
void add_hud(engine::Scene& scene, const std::string& sprite = {});

// A material's colour from 0..255 components.
engine::Color pastel(int r, int g, int b, float a = 1);

} // namespace vorla::test
