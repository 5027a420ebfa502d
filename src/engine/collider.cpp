/*
 * Turns a collider's local shape into world-space bounds and tests two such bounds for overlap.
 * The setters store their value and then call shape_changed, so that the physics can mark a
 * trigger's kept bounds stale; world_bounds itself caches nothing and computes afresh on each
 * call. The object's rotation moves an offset centre but never turns a box, whose sides stay along
 * the world axes.
 */
#include "engine/collider.h"

#include "engine/game_object.h"
#include "engine/scene.h"

#include <algorithm>
#include <cmath>

namespace vorla::engine {

Collider& Collider::sphere(GameObject& object, float radius, bool trigger) {
    return object.add<Collider>(Shape::Sphere, Vec3(1), radius, trigger);
}

Collider& Collider::box(GameObject& object, Vec3 size, bool trigger) {
    return object.add<Collider>(Shape::Box, size, 0.5f, trigger);
}

// Needs a collider already attached to an object, since object() dereferences the pointer set on
// attaching.
void Collider::shape_changed() {
    if (!object().destroyed()) scene().physics().moved(*this);
}

void Collider::set_center(Vec3 center) {
    center_ = center;
    shape_changed();
}

void Collider::set_size(Vec3 size) {
    size_ = size;
    shape_changed();
}

void Collider::set_radius(float radius) {
    radius_ = radius;
    shape_changed();
}

Vec3 Collider::world_center() const { return Vec3(object().world_matrix() * glm::vec4(center_, 1)); }

Vec3 Collider::world_half_extents() const { return glm::abs(size_ * object().world_scale()) * 0.5f; }

float Collider::world_radius() const {
    const Vec3 s = glm::abs(object().world_scale());
    // The largest axis scale wins, because a sphere cannot stretch: radius 0.5 under scale (1, -3,
    // 2) gives 1.5.
    return radius_ * std::max({s.x, s.y, s.z});
}

ColliderBounds Collider::world_bounds() const {
    ColliderBounds b;
    b.shape = shape;
    b.center = world_center();
    if (shape == Shape::Box) {
        b.half_extents = world_half_extents();
    } else {
        b.radius = world_radius();
        // min_z and max_z read half_extents whatever the shape, so a sphere has to fill them too.
        b.half_extents = Vec3(b.radius);
    }
    return b;
}

namespace {

bool sphere_box(const ColliderBounds& sphere, const ColliderBounds& box) {
    const Vec3 c = sphere.center;
    const Vec3 lo = box.center - box.half_extents;
    const Vec3 hi = box.center + box.half_extents;
    // A centre inside the box clamps to itself, so the distance is 0 and the test passes.
    const Vec3 nearest = glm::clamp(c, lo, hi);
    const Vec3 d = c - nearest;
    const float r = sphere.radius;
    return glm::dot(d, d) <= r * r;
}

} // namespace

bool overlaps(const ColliderBounds& a, const ColliderBounds& b) {
    using S = ColliderShape;
    if (a.shape == S::Sphere && b.shape == S::Sphere) {
        const Vec3 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return glm::dot(d, d) <= r * r;
    }
    if (a.shape == S::Sphere) return sphere_box(a, b);
    if (b.shape == S::Sphere) return sphere_box(b, a);
    const Vec3 d = glm::abs(a.center - b.center);
    const Vec3 e = a.half_extents + b.half_extents;
    // Boxes are apart as soon as one axis separates them; faces that just touch count as
    // overlapping.
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

bool overlaps(const Collider& a, const Collider& b) { return overlaps(a.world_bounds(), b.world_bounds()); }

} // namespace vorla::engine
