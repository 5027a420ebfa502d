/*
 * Turns a shape's local centre, size and radius into world bounds and tests pairs of bounds for
 * contact, either where they stand or along a mover's straight path. The setters store a value and
 * then tell the scene's physics that the shape moved. All tests work on ShapeBounds values, so
 * they never go back to the objects. A swept test falls back to the plain overlap when the mover
 * has not moved, and otherwise treats the mover as a point against an enlarged target. Touching
 * exactly counts as contact throughout.
 */
#include "engine/trigger_shape.h"

#include "engine/game_object.h"
#include "engine/scene.h"

#include <algorithm>
#include <cmath>

namespace vorla::engine {

TriggerShape& TriggerShape::sphere(GameObject& object, float radius, bool trigger) {
    return object.add<TriggerShape>(Shape::Sphere, Vec3(1), radius, trigger);
}

TriggerShape& TriggerShape::box(GameObject& object, Vec3 size, bool trigger) {
    return object.add<TriggerShape>(Shape::Box, size, 0.5f, trigger);
}

// Setters call this after storing the new value, so the physics is told only once the shape
// already holds it. On a destroyed object the value changes but nothing is reported.
void TriggerShape::shape_changed() {
    if (!object().destroyed()) scene().physics().moved(*this);
}

void TriggerShape::set_center(Vec3 center) {
    center_ = center;
    shape_changed();
}

void TriggerShape::set_size(Vec3 size) {
    size_ = size;
    shape_changed();
}

void TriggerShape::set_radius(float radius) {
    radius_ = radius;
    shape_changed();
}

// The w of 1 makes the matrix's translation apply. The object's rotation carries an offset centre
// around, though a box's extents stay aligned to the world axes.
Vec3 TriggerShape::world_center() const { return Vec3(object().world_matrix() * glm::vec4(center_, 1)); }

// A mirrored object has negative scale; without the abs, lo would exceed hi in the box tests. Size
// 2 at scale -3 gives 3.
Vec3 TriggerShape::world_half_extents() const { return glm::abs(size_ * object().world_scale()) * 0.5f; }

void TriggerShape::restart_sweep() {
    sweeping_ = false;
    object().restart_pose();
}

// A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale (1, 3,
// 2) gives 1.5.
float TriggerShape::world_radius() const {
    const Vec3 s = glm::abs(object().world_scale());
    return radius_ * std::max({s.x, s.y, s.z});
}

ShapeBounds TriggerShape::world_bounds() const {
    ShapeBounds b;
    b.shape = shape;
    b.center = world_center();
    if (shape == Shape::Box) {
        b.half_extents = world_half_extents();
    } else {
        b.radius = world_radius();
        b.half_extents = Vec3(b.radius);
    }
    return b;
}

namespace {

bool sphere_box(const ShapeBounds& sphere, const ShapeBounds& box) {
    const Vec3 c = sphere.center;
    const Vec3 lo = box.center - box.half_extents;
    const Vec3 hi = box.center + box.half_extents;
    // A centre inside the box is its own nearest point, so the distance is 0 and it hits at any
    // radius.
    const Vec3 nearest = glm::clamp(c, lo, hi);
    const Vec3 d = c - nearest;
    const float r = sphere.radius;
    return glm::dot(d, d) <= r * r;
}

} // namespace

bool overlaps(const ShapeBounds& a, const ShapeBounds& b) {
    using S = ShapeKind;
    if (a.shape == S::Sphere && b.shape == S::Sphere) {
        const Vec3 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return glm::dot(d, d) <= r * r;
    }
    if (a.shape == S::Sphere) return sphere_box(a, b);
    if (b.shape == S::Sphere) return sphere_box(b, a);
    const Vec3 d = glm::abs(a.center - b.center);
    const Vec3 e = a.half_extents + b.half_extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

namespace {

float distance2_to_box(Vec3 p, Vec3 lo, Vec3 hi) {
    const Vec3 d = p - glm::clamp(p, lo, hi);
    return glm::dot(d, d);
}

// The least of a convex function over [0, 1], by golden-section search.
template <typename F>
float least_on_unit(F f) {
    // Each pass keeps 0.618 of the interval, and this ratio lets one old probe serve as a new one,
    // so f runs once per pass.
    constexpr float ratio = 0.618034f;
    float a = 0, b = 1;
    float x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    float f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            b = x2, x2 = x1, f2 = f1;
            x1 = b - ratio * (b - a), f1 = f(x1);
        } else {
            a = x1, x1 = x2, f1 = f2;
            x2 = a + ratio * (b - a), f2 = f(x2);
        }
    }
    // The probes lie strictly inside the interval, so a minimum at either end has to be sampled
    // directly.
    return std::min({f(0), f(1), f1, f2});
}

// Whether the segment from a to b meets the box lo..hi (slabs, one axis at a time).
bool segment_meets_box(Vec3 a, Vec3 b, Vec3 lo, Vec3 hi) {
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const float d = b[i] - a[i];
        // Motion parallel to a slab never crosses its faces, so only the position counts; dividing
        // by 0 here could give NaN.
        if (d == 0) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        // From -2 to 2 against -1..1, this axis is inside for t from 0.25 to 0.75. The segment
        // hits only if all three axes share some t.
        float enter = (lo[i] - a[i]) / d, leave = (hi[i] - a[i]) / d;
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        if (t0 > t1) return false;
    }
    return true;
}

} // namespace

bool swept_overlaps(const ShapeBounds& still, const ShapeBounds& mover, Vec3 from) {
    using S = ShapeKind;
    const Vec3 to = mover.center;
    // Besides being cheaper, this keeps the zero-length path out of the division below.
    if (from == to) return overlaps(still, mover);
    if (still.shape == S::Sphere && mover.shape == S::Sphere) {
        const Vec3 path = to - from;
        // The moment of closest approach, clamped so that a target behind the start or past the
        // end is measured from that endpoint.
        const float t = std::clamp(glm::dot(still.center - from, path) / glm::dot(path, path), 0.0f, 1.0f);
        const Vec3 d = from + path * t - still.center;
        const float r = still.radius + mover.radius;
        return glm::dot(d, d) <= r * r;
    }
    // Against a box the mover's own box (or the sphere's cube) bounds the reach first.
    const Vec3 reach = still.half_extents + mover.half_extents;
    if (!segment_meets_box(from, to, still.center - reach, still.center + reach)) return false;
    // For two boxes the enlarged box is exact. With a sphere its corners reach too far, so the
    // distance still has to be checked.
    if (still.shape == S::Box && mover.shape == S::Box) return true;
    // Sphere and box: the distance from a point moving on a line to a box is convex in time.
    const ShapeBounds& sphere = still.shape == S::Sphere ? still : mover;
    const ShapeBounds& box = still.shape == S::Sphere ? mover : still;
    // In the box's frame: the sphere's centre relative to the box's moves from p0 to p1.
    const Vec3 p0 = still.shape == S::Sphere ? still.center - from : from;
    const Vec3 p1 = still.shape == S::Sphere ? still.center - to : to;
    const Vec3 lo = (still.shape == S::Sphere ? Vec3(0) : box.center) - box.half_extents;
    const Vec3 hi = (still.shape == S::Sphere ? Vec3(0) : box.center) + box.half_extents;
    const float r = sphere.radius;
    return least_on_unit([&](float t) { return distance2_to_box(p0 + (p1 - p0) * t, lo, hi); }) <= r * r;
}

bool overlaps(const TriggerShape& a, const TriggerShape& b) { return overlaps(a.world_bounds(), b.world_bounds()); }

} // namespace vorla::engine
