#include "engine/physics.h"

#include "engine/collider.h"
#include "engine/game_object.h"

#include <algorithm>

namespace vorla::engine {

void Physics::add(Collider& collider) { colliders_.push_back(&collider); }

void Physics::remove(const Collider& collider) {
    std::erase(colliders_, &collider);
    std::erase_if(touching_, [&](const auto& pair) { return pair.first == &collider || pair.second == &collider; });
}

void Physics::step() {
    struct Contact {
        Collider* trigger;
        Collider* other;
    };
    // The colliders that can enter a trigger: few (the ball), so find them once.
    std::vector<Collider*> movers;
    for (Collider* c : colliders_)
        if (!c->trigger && c->active_and_enabled()) movers.push_back(c);

    std::vector<Contact> entered;
    std::set<std::pair<const Collider*, const Collider*>> now;
    if (!movers.empty()) {
        for (Collider* trigger : colliders_) {
            if (!trigger->trigger || !trigger->active_and_enabled()) continue;
            for (Collider* other : movers) {
                if (&other->object() == &trigger->object() || !overlaps(*trigger, *other)) continue;
                const std::pair<const Collider*, const Collider*> pair{trigger, other};
                now.insert(pair);
                if (!touching_.contains(pair)) entered.push_back({trigger, other});
            }
        }
    }
    touching_ = std::move(now);

    // A contact handled earlier in this step may switch off, or destroy, a later one's
    // colliders (a landing switches its tile off, a game end the ball): those report nothing.
    for (const Contact& c : entered) {
        if (!touching_.contains({c.trigger, c.other})) continue;
        if (!c.trigger->active_and_enabled() || !c.other->active_and_enabled()) continue;
        // By index over the components there are now: a handler may add one.
        GameObject& object = c.trigger->object();
        const std::size_t count = object.components().size();
        for (std::size_t i = 0; i < count; ++i) {
            Component& component = *object.components()[i];
            if (component.active_and_enabled()) component.on_trigger_enter(*c.other);
        }
    }
}

} // namespace vorla::engine
