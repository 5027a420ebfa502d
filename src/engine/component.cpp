/*
 * Hands a component's switching and routines to its object's scene; the routine calls and scene()
 * need an attached object, while set_enabled and active_and_enabled also work without one.
 */
#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace vorla::engine {

Scene& Component::scene() const { return object_->scene(); }

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) scene().activity_changed(*object_);
}

bool Component::active_and_enabled() const {
    return enabled_ && object_ && !object_->destroyed() && object_->active_in_hierarchy();
}

// The enabled flag is not asked here, so a switched-off component on an active object still starts
// its routine.
void Component::start(std::string_view name, Routine routine) {
    // It would outlive its object, or run while the object is switched off.
    if (object_->destroyed() || !object_->active_in_hierarchy()) return;
    Scene& s = scene();
    s.scheduler().start(*this, name, std::move(routine), s.routine_time());
}

void Component::stop(std::string_view name) { scene().scheduler().stop(*this, name); }

void Component::stop_all_routines() { scene().scheduler().stop_all(*this); }

} // namespace vorla::engine
