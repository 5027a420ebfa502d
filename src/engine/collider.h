#pragma once
#include "engine/component.h"
#include "engine/math.h"

#include <cstdint>

namespace vorla::engine {

enum class ColliderShape { Sphere, Box };

// World bounds of a collider, worked out once for a physics step.
struct ColliderBounds {
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{0};
    Vec3 half_extents{0}; // a box's; a sphere's radius on every axis
    float radius = 0;     // sphere

    float min_z() const { return center.z - half_extents.z; }
    float max_z() const { return center.z + half_extents.z; }
};

// A sphere or an axis-aligned box, scaled by its object's world scale. A trigger reports
// colliders that begin to overlap it; other colliders only get seen.
class Collider : public Component {
public:
    using Shape = ColliderShape;

    static Collider& sphere(GameObject& object, float radius, bool trigger = false);
    static Collider& box(GameObject& object, Vec3 size, bool trigger = true);

    Collider(Shape shape, Vec3 size, float radius, bool trigger)
        : shape(shape), trigger(trigger), size_(size), radius_(radius) {}

    const Shape shape;
    const bool trigger;

    // In the object's own frame.
    Vec3 center() const { return center_; }
    void set_center(Vec3 center);
    Vec3 size() const { return size_; } // box
    void set_size(Vec3 size);
    float radius() const { return radius_; } // sphere
    void set_radius(float radius);

    // World-space bounds.
    Vec3 world_center() const;
    Vec3 world_half_extents() const; // box
    float world_radius() const;      // sphere
    ColliderBounds world_bounds() const;

private:
    friend class Physics;
    void shape_changed();

    Vec3 center_{0};
    Vec3 size_{1};
    float radius_ = 0.5f;
    // Kept by the physics for a trigger: its bounds as of its last move.
    ColliderBounds bounds_;
    bool stale_ = true;
    std::uint64_t order_ = 0;
};

bool overlaps(const ColliderBounds& a, const ColliderBounds& b);
bool overlaps(const Collider& a, const Collider& b);

} // namespace vorla::engine
