#pragma once
#include "backend/gl/camera_view.h"
#include "backend/gl/trail_history.h"
#include "engine/render.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <deque>
#include <vector>

namespace vorla::gl {

struct EffectVertex {
    glm::vec3 position{0};
    glm::vec4 color{1};
    glm::vec2 uv{0}; // -1 .. 1 across a spark or the ribbon's width; edges fade
};

// A ribbon through the trail's points, turned to face the camera, thinning and fading
// with the age of each point; the newest end has the trail's width and colour.
void append_trail(std::vector<EffectVertex>& out, const engine::TrailEffect& trail,
                  const std::deque<TrailPoint>& points, double now, const CameraView& view);

inline constexpr int burst_sparks = 14;

// Sparks flying out from the burst's object over its duration, slowing down, shrinking and
// fading; nothing before the burst started or after it ended.
void append_burst(std::vector<EffectVertex>& out, const engine::BurstEffect& burst, double now, const CameraView& view);

inline constexpr int ring_segments = 32;

// A burst's landing mark, flat on its parent's top below the burst: a soft flash that fades
// quickly and a ring that spreads to `ring_radius` and fades over the burst's duration.
void append_landing_ring(std::vector<EffectVertex>& out, const engine::BurstEffect& burst, double now);

} // namespace vorla::gl
