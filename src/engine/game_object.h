#pragma once
#include "engine/component.h"
#include "engine/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorla::engine {

class TriggerShape;
class Scene;
struct ObjectTemplate;

// A node of the scene: a name, an active flag, a transform relative to its parent, and
// components. Created and destroyed only through the Scene.
class GameObject {
public:
    GameObject(Scene& scene, std::string name, std::uint64_t serial);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    // Creation order within the scene: a later object has a larger serial.
    std::uint64_t serial() const { return serial_; }
    Scene& scene() const { return *scene_; }

    // Activity: an object takes part only while it and all its parents are active.
    bool active_self() const { return active_; }
    bool active_in_hierarchy() const { return in_hierarchy_; }
    void set_active(bool active);
    bool destroyed() const { return destroyed_; }
    // Put aside by Scene::recycle, waiting to be taken again: out of every list meanwhile.
    bool retired() const { return retired_; }

    // Hierarchy. Reparenting keeps the world position, rotation and (unrotated) scale.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    void set_parent(GameObject* parent);
    GameObject* find_child(std::string_view name) const;

    // World-space transform.
    Vec3 position() const;
    void set_position(Vec3 position);
    Quat rotation() const;
    void set_rotation(Quat rotation);
    const Mat4& world_matrix() const {
        settle();
        return dirty_ ? recompute_world_matrix() : world_;
    }
    Vec3 world_scale() const;
    // Where to draw it between fixed steps: its world matrix as of `alpha` of the way from
    // the last step but one to the last step (see Scene::interpolation()).
    Mat4 interpolated_matrix(float alpha) const;
    // Its local scale as drawn at `alpha` between the last two steps (a widget popping in).
    Vec3 interpolated_local_scale(float alpha) const;
    // Put rather than moved (a teleport): drawn where it is now, with no blend from where it
    // was before the change.
    void restart_pose();

    // Parent-relative transform.
    Vec3 local_position() const {
        settle_position();
        return local_position_;
    }
    void set_local_position(Vec3 p);
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q);
    Vec3 local_scale() const {
        settle();
        return local_scale_;
    }
    void set_local_scale(Vec3 s);
    // Degrees, yaw about y in .y.
    Vec3 local_euler_angles() const;

    template <typename T, typename... Args>
    T& add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }

    template <typename T>
    T* get() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Physics;
    friend class TweenSystem;
    // Writes what tweens left unwritten while nobody looked at the object (TweenSystem::settle):
    // first thing on every read or change of its transform, and on a move from above.
    void settle() const {
        if (!deferred_.empty()) settle_tweens(false);
    }
    // Only what its own position needs (a far tile's scale stays unwritten).
    void settle_position() const {
        if (deferred_axes_ > 0) settle_tweens(true);
    }
    void settle_tweens(bool position_only) const;
    void attach(std::unique_ptr<Component> component);
    void detach_from_parent();
    // The cached world matrix of this object and everything below it is out of date; `z`
    // false when the change leaves every world z below as it was (the physics keeps its
    // z-sorted trigger bounds and works out the rest when a mover comes near).
    void moved(bool z = true);
    // Whether a local position of `to` may change the world z of this object or anything below.
    bool shifts_world_z(Vec3 to) const;
    const Mat4& inverse_world_matrix() const;
    const Mat4& recompute_world_matrix() const;
    // Before a change of the local transform: keeps the pose the object had when the
    // running fixed step began.
    void before_move();
    // Whether its pose changed in the last step, so it is drawn between two poses.
    bool moving() const;
    // Recomputes the cached hierarchy activity of this object and everything below it.
    void update_hierarchy();
    // For a recycled copy: keeps its pose, active flag and components' enabled flags as made,
    // and goes back to them as an object new in fixed step `step` (no earlier pose).
    void keep_as_made();
    void as_made(std::uint64_t step);

    Scene* scene_;
    std::string name_;
    std::uint64_t serial_;
    bool active_ = true;
    bool in_hierarchy_ = true; // active, and every parent active
    bool destroyed_ = false;
    bool retired_ = false;
    bool reborn_ = false; // taken again or made since, in this frame: to sort at its end
    // The recipe this object is the root of a copy of, when the copy may be recycled.
    const ObjectTemplate* recipe_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 local_position_{0};
    Quat local_rotation_ = identity_rotation;
    Vec3 local_scale_{1};
    // A node is only ever clean below a clean parent, so marking stops at a dirty node.
    mutable Mat4 world_{1};
    mutable bool dirty_ = true;
    // Its world matrix as of the last recompute holds no turn: a scale and a shift alone.
    mutable bool aligned_ = false;
    // Dirty by a change that may have moved something along z; everything below is too.
    mutable bool z_dirty_ = true;
    // The inverse of world_, for placing children in world space; kept while it is clean.
    mutable Mat4 inverse_world_{1};
    mutable bool inverse_valid_ = false;
    // The tweens that have left a channel of its local transform unwritten since they marked it
    // moved (their serials; the room is kept, so a recycled object allocates nothing for it).
    std::vector<std::uint64_t> deferred_;
    std::uint32_t deferred_axes_ = 0; // of them, tweens of a position axis
    std::vector<std::unique_ptr<Component>> components_;
    // The local pose before its first change in fixed step `pose_step_`. An object made in
    // or just before step `born_step_` has no earlier pose and is drawn where it is.
    struct Pose {
        Vec3 position{0};
        Quat rotation = identity_rotation;
        Vec3 scale{1};
    };
    Pose previous_;
    // The local pose and active flag the recipe's build gave it, for a recycled copy.
    Pose made_;
    bool made_active_ = true;
    std::uint64_t pose_step_ = 0;
    std::uint64_t born_step_ = 0;
    // The colliders on this object, told when it moves.
    std::vector<TriggerShape*> colliders_;
    // Changes made while the scene builds, applied when the build ends: this object's
    // components, everything below it, or something further down.
    bool wake_self_ = false;
    bool wake_subtree_ = false;
    bool wake_below_ = false;
};

} // namespace vorla::engine
