#pragma once
#include "engine/component.h"
#include "engine/math.h"

#include <cstdint>

namespace vorla::engine {

enum class ShapeKind { Sphere, Box };

// World bounds of a shape, worked out once for a physics step.
struct ShapeBounds {
    ShapeKind shape = ShapeKind::Box;
    Vec3 center{0};
    Vec3 half_extents{0}; // a box's; a sphere's radius on every axis
    float radius = 0;     // sphere

    float min_z() const { return center.z - half_extents.z; }
    float max_z() const { return center.z + half_extents.z; }
};

// The engine's trigger shape: a sphere or an axis-aligned box, scaled by its object's world
// scale. A trigger reports the shapes that begin to touch it; other shapes only get seen.
class TriggerShape : public Component {
public:
    using Shape = ShapeKind;

    static TriggerShape& sphere(GameObject& object, float radius, bool trigger = false);
    static TriggerShape& box(GameObject& object, Vec3 size, bool trigger = true);

    TriggerShape(Shape shape, Vec3 size, float radius, bool trigger)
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
    ShapeBounds world_bounds() const;

    // A mover is swept along its path from the last step; after a jump to a new place (a
    // teleport) the next step tests it only where it is, and it is drawn there at once.
    void restart_sweep();

private:
    friend class Physics;
    void shape_changed();

    Vec3 center_{0};
    Vec3 size_{1};
    float radius_ = 0.5f;
    // Kept by the physics for a trigger: its bounds as of its last move, whether they are out
    // of date, and whether their z range may be too.
    ShapeBounds bounds_;
    bool stale_ = true;
    bool z_stale_ = false;
    bool reach_ = false; // its z range is where it can be while its object is scaled unseen
    std::uint64_t order_ = 0;
    // Kept for a mover: its centre at the last step it took part in, where its sweep starts.
    Vec3 swept_from_{0};
    bool sweeping_ = false;
};

bool overlaps(const ShapeBounds& a, const ShapeBounds& b);
// Whether `mover`, moving in a straight line from `from` to its centre, met `still` on
// the way (continuous detection: a fast body cannot pass through a thin trigger).
bool swept_overlaps(const ShapeBounds& still, const ShapeBounds& mover, Vec3 from);
bool overlaps(const TriggerShape& a, const TriggerShape& b);

} // namespace vorla::engine
