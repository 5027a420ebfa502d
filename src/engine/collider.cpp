#include "engine/collider.h"

#include "engine/game_object.h"

#include <algorithm>
#include <cmath>

namespace vorla::engine {

Collider& Collider::sphere(GameObject& object, float radius, bool trigger) {
    auto& c = object.add<Collider>();
    c.shape = Shape::Sphere;
    c.radius = radius;
    c.trigger = trigger;
    return c;
}

Collider& Collider::box(GameObject& object, Vec3 size, bool trigger) {
    auto& c = object.add<Collider>();
    c.shape = Shape::Box;
    c.size = size;
    c.trigger = trigger;
    return c;
}

Vec3 Collider::world_center() const { return Vec3(object().world_matrix() * glm::vec4(center, 1)); }

Vec3 Collider::world_half_extents() const { return glm::abs(size * object().world_scale()) * 0.5f; }

float Collider::world_radius() const {
    const Vec3 s = glm::abs(object().world_scale());
    return radius * std::max({s.x, s.y, s.z});
}

namespace {

bool sphere_box(const Collider& sphere, const Collider& box) {
    const Vec3 c = sphere.world_center();
    const Vec3 lo = box.world_center() - box.world_half_extents();
    const Vec3 hi = box.world_center() + box.world_half_extents();
    const Vec3 nearest = glm::clamp(c, lo, hi);
    const Vec3 d = c - nearest;
    const float r = sphere.world_radius();
    return glm::dot(d, d) <= r * r;
}

} // namespace

bool overlaps(const Collider& a, const Collider& b) {
    using S = Collider::Shape;
    if (a.shape == S::Sphere && b.shape == S::Sphere) {
        const Vec3 d = a.world_center() - b.world_center();
        const float r = a.world_radius() + b.world_radius();
        return glm::dot(d, d) <= r * r;
    }
    if (a.shape == S::Sphere) return sphere_box(a, b);
    if (b.shape == S::Sphere) return sphere_box(b, a);
    const Vec3 d = glm::abs(a.world_center() - b.world_center());
    const Vec3 e = a.world_half_extents() + b.world_half_extents();
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

} // namespace vorla::engine
