#pragma once
#include "engine/routine.h"

#include <cstdint>
#include <string_view>

namespace vorla::engine {

class TriggerShape;
class GameObject;
class Scene;

// Behaviour attached to a GameObject. The scene calls the hooks at fixed moments; a
// component overrides the ones it needs.
class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& object() const { return *object_; }
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool active_and_enabled() const;

    // Starts a routine; its first step runs now, inside this call. A named routine can be
    // stopped by name; unnamed ones end by themselves or with the component.
    void start(std::string_view name, Routine routine);
    void start(Routine routine) { start({}, std::move(routine)); }
    void stop(std::string_view name);
    void stop_all_routines();

protected:
    // Once, when the object first becomes active.
    virtual void on_create() {}
    // Once, before the component's first update.
    virtual void on_first_frame() {}
    // The base versions of these two tell the scene that the component has no such hook,
    // so the scene's passes leave it out from then on.
    virtual void on_update() { has_update_ = false; }
    virtual void on_fixed_update() { has_fixed_update_ = false; }
    // A collider entered a trigger volume on this component's object.
    virtual void on_trigger_enter(TriggerShape& /*other*/) {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_focus(bool /*focused*/) {}
    // Its object's copy of a recipe is taken again (Scene::recycle): back to the values the
    // constructor gave the working fields, before created, enabled and first frame come again.
    virtual void on_reuse() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Physics;
    friend class HookList;
    GameObject* object_ = nullptr;
    std::uint32_t index_ = 0; // its place among its object's components
    bool has_update_ = true;
    bool has_fixed_update_ = true;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;        // on_enable has run without a matching on_disable
    bool made_enabled_ = true; // as the recipe's build left it, for a recycled copy
};

} // namespace vorla::engine
