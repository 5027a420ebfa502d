#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace vorla::engine {

// A sphere or an axis-aligned box, scaled by its object's world scale. A trigger reports
// colliders that begin to overlap it; other colliders only get seen.
class Collider : public Component {
public:
    enum class Shape { Sphere, Box };

    static Collider& sphere(GameObject& object, float radius, bool trigger = false);
    static Collider& box(GameObject& object, Vec3 size, bool trigger = true);

    Shape shape = Shape::Box;
    Vec3 center{0};
    Vec3 size{1};   // box
    float radius = 0.5f; // sphere
    bool trigger = true;

    // World-space bounds.
    Vec3 world_center() const;
    Vec3 world_half_extents() const; // box
    float world_radius() const;      // sphere
};

bool overlaps(const Collider& a, const Collider& b);

} // namespace vorla::engine
