/*
 * Builds trails, sparks and landing marks as plain triangle lists, appended to the caller's vertex
 * vector so that they can share one draw. A trail's shape follows from the age of its points, a
 * burst's from the fraction t of its duration that has passed; nothing is kept between calls.
 * Trails and sparks use the camera view to turn towards the viewer, while the landing mark lies
 * flat in the world's xz plane.
 */
#include "backend/gl/effect_geometry.h"

#include "engine/game_object.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace vorla::gl {
namespace {

glm::vec4 rgba(const engine::Color& c, float alpha_scale) { return {c.r, c.g, c.b, c.a * alpha_scale}; }

void append_quad(std::vector<EffectVertex>& out, const EffectVertex (&corner)[4]) {
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(corner[i]);
}

// Sideways across the ribbon at point i: across its direction and the line of sight.
glm::vec3 ribbon_side(const std::deque<TrailPoint>& points, std::size_t i, const CameraView& view) {
    const glm::vec3 ahead = points[std::min(i + 1, points.size() - 1)].position;
    const glm::vec3 behind = points[i > 0 ? i - 1 : 0].position;
    const glm::vec3 along = ahead - behind;
    const glm::vec3 side = glm::cross(along, view.position - points[i].position);
    const float length = glm::length(side);
    // Coinciding points, or a ribbon running straight at the camera, give a cross product near
    // zero that cannot be normalized, so the camera's right stands in.
    return length > 1e-6f ? side / length : view.right;
}

// Spark directions spread evenly over the upper half of a sphere (a golden-angle spiral),
// the same every time, so frames can be compared.
glm::vec3 spark_direction(int i) {
    // With 14 sparks y runs from about 0.18 to 0.97, so no spark starts downwards; r then keeps
    // the direction at unit length.
    const float y = 0.15f + 0.85f * (float(i) + 0.5f) / float(burst_sparks);
    const float r = std::sqrt(std::max(0.0f, 1 - y * y));
    const float angle = 2.39996323f * float(i);
    return {r * std::cos(angle), y, r * std::sin(angle)};
}

// Where the landing mark lies: under the burst, just above the top of what it sits on.
glm::vec3 ground_under(const engine::BurstEffect& burst) {
    const engine::GameObject& object = burst.object();
    glm::vec3 p = object.position();
    if (const engine::GameObject* parent = object.parent()) p.y = parent->position().y + 0.06f;
    return p;
}

} // namespace

void append_trail(std::vector<EffectVertex>& out, const engine::TrailEffect& trail,
                  const std::deque<TrailPoint>& points, double now, const CameraView& view) {
    if (points.size() < 2 || trail.lifetime <= 0) return;
    std::vector<EffectVertex> strip;
    strip.reserve(points.size() * 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float age = float(now - points[i].time);
        const float life = std::clamp(1 - age / trail.lifetime, 0.0f, 1.0f);
        // The square root makes the width shrink more slowly than the alpha: with a quarter of its
        // life left, a point still has half the width.
        const glm::vec3 half = ribbon_side(points, i, view) * (trail.width * 0.5f * std::sqrt(life));
        const glm::vec4 color = rgba(trail.color, life);
        strip.push_back({points[i].position - half, color, {0, -1}});
        strip.push_back({points[i].position + half, color, {0, 1}});
    }
    // Each point put two vertices in the strip, so segments start at even indices. The far pair is
    // swapped to go round the quad; in strip order its edges would cross.
    for (std::size_t i = 0; i + 3 < strip.size(); i += 2)
        append_quad(out, {strip[i], strip[i + 1], strip[i + 3], strip[i + 2]});
}

void append_burst(std::vector<EffectVertex>& out, const engine::BurstEffect& burst, double now,
                  const CameraView& view) {
    if (burst.started < 0 || burst.duration <= 0) return;
    const float t = float((now - burst.started) / burst.duration);
    if (t < 0 || t >= 1) return;
    // At t = 0.5 this is 0.875, so the sparks have covered most of their way by half time.
    const float travel = 1 - (1 - t) * (1 - t) * (1 - t); // quick start, gentle stop
    const float size = burst.radius * 0.09f * (1 - 0.6f * t);
    const glm::vec4 color = rgba(burst.color, 1 - t * t);
    const glm::vec3 origin = burst.object().position();
    const glm::vec3 right = view.right * size, up = view.up * size;
    for (int i = 0; i < burst_sparks; ++i) {
        const glm::vec3 centre = origin + spark_direction(i) * (burst.radius * travel);
        append_quad(out, {{centre - right - up, color, {-1, -1}},
                          {centre + right - up, color, {1, -1}},
                          {centre + right + up, color, {1, 1}},
                          {centre - right + up, color, {-1, 1}}});
    }
}

void append_landing_ring(std::vector<EffectVertex>& out, const engine::BurstEffect& burst, double now) {
    // A ring radius of zero turns off the flash as well, while append_burst still draws the
    // sparks.
    if (burst.started < 0 || burst.duration <= 0 || burst.ring_radius <= 0) return;
    const float t = float((now - burst.started) / burst.duration);
    if (t < 0 || t >= 1) return;
    const glm::vec3 centre = ground_under(burst);
    const glm::vec3 x{1, 0, 0}, z{0, 0, 1};
    // The flash: a soft disc, gone in the first third.
    if (t < 1.0f / 3) {
        const float r = burst.ring_radius * 0.6f;
        const glm::vec4 color = rgba(burst.color, 0.8f * (1 - 3 * t));
        append_quad(out, {{centre - x * r - z * r, color, {-1, -1}},
                          {centre + x * r - z * r, color, {1, -1}},
                          {centre + x * r + z * r, color, {1, 1}},
                          {centre - x * r + z * r, color, {-1, 1}}});
    }
    // The ring: quick to spread, slow to stop, thinning as it fades.
    const float spread = 1 - (1 - t) * (1 - t);
    // Grows from 0.3 of ring_radius towards all of it: at t = 0.5 spread is 0.75 and the radius
    // 0.825 of ring_radius.
    const float radius = burst.ring_radius * (0.3f + 0.7f * spread);
    const float half_width = burst.ring_radius * 0.09f * (1 - 0.5f * t);
    const glm::vec4 color = rgba(burst.ring_color, 1 - t);
    for (int i = 0; i < ring_segments; ++i) {
        const float a0 = 6.2831853f * float(i) / ring_segments, a1 = 6.2831853f * float(i + 1) / ring_segments;
        const glm::vec3 d0 = x * std::cos(a0) + z * std::sin(a0), d1 = x * std::cos(a1) + z * std::sin(a1);
        // Both inner corners carry -1 and both outer ones 1, so the edge fade runs across the band
        // and neighbouring segments join without a seam. The first coordinate stays 0, as on a
        // trail.
        append_quad(out, {{centre + d0 * (radius - half_width), color, {0, -1}},
                          {centre + d1 * (radius - half_width), color, {0, -1}},
                          {centre + d1 * (radius + half_width), color, {0, 1}},
                          {centre + d0 * (radius + half_width), color, {0, 1}}});
    }
}

} // namespace vorla::gl
