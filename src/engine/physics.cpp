#include "engine/physics.h"

#include "engine/game_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vorla::engine {

namespace {
constexpr float slack = 1e-3f;
}

void Physics::add(TriggerShape& collider) {
    collider.order_ = next_order_++;
    collider.sweeping_ = false;
    collider.object().colliders_.push_back(&collider);
    if (!collider.trigger) {
        movers_.push_back(&collider);
        return;
    }
    // Its bounds are worked out at the next step, which puts it in its place (a collider
    // added again, on a recycled copy, as if new).
    triggers_.push_back(&collider);
    resort_ = true;
    collider.z_stale_ = false;
    moved(collider);
}

void Physics::remove(const TriggerShape& collider) {
    std::erase(collider.object().colliders_, &collider);
    std::erase(movers_, &collider);
    std::erase(triggers_, &collider);
    std::erase(stale_, &collider);
    std::erase_if(touching_, [&](const Pair& pair) { return pair.first == &collider || pair.second == &collider; });
}

void Physics::moved(TriggerShape& collider, bool z) {
    if (!collider.trigger) return;
    collider.stale_ = true;
    if (!z || collider.z_stale_) return;
    collider.z_stale_ = true;
    stale_.push_back(&collider);
}

void Physics::refresh(TriggerShape& c) {
    c.bounds_ = c.world_bounds();
    c.stale_ = c.z_stale_ = c.reach_ = false;
    longest_ = std::max(longest_, c.bounds_.max_z() - c.bounds_.min_z());
}

void Physics::refresh_stale() {
    if (stale_.empty() && !resort_) return;
    bool reorder = std::exchange(resort_, false);
    for (TriggerShape* c : stale_) {
        const float min_z = c->bounds_.min_z();
        refresh(*c);
        reorder = reorder || c->bounds_.min_z() != min_z;
    }
    stale_.clear();
    if (reorder) sort_triggers();
}

void Physics::gather_triggers(GameObject& object, std::vector<TriggerShape*>& out) {
    for (TriggerShape* c : object.colliders_)
        if (c->trigger) out.push_back(c);
    for (GameObject* child : object.children_) gather_triggers(*child, out);
}

// Below an unturned object every point's world z is the object's own plus its offset from
// there times the object's z scale: each end of a trigger's z range moves linearly with the
// scale, so the ranges at the two ends of the scale's span hold every one between. An exact
// range a trigger keeps serves as its range now: a turn since its object's matrix was last
// worked out would have left it to be worked out again.
bool Physics::enclose_scaled(GameObject& object, float from, float to) {
    enclosed_.clear();
    gather_triggers(object, enclosed_);
    if (enclosed_.empty()) return true;
    const GameObject* parent = object.parent_;
    const Mat4* frame = parent ? &parent->world_matrix() : nullptr;
    if ((parent && !parent->aligned_) || !object.aligned_) return false;
    for (TriggerShape* c : enclosed_)
        if (c->z_stale_ || !c->object().aligned_ || !std::isfinite(c->bounds_.min_z()) ||
            !std::isfinite(c->bounds_.max_z()))
            return false;
    // A reach kept from before would only grow: the bounds as they are now instead.
    for (TriggerShape* c : enclosed_)
        if (c->reach_) c->bounds_ = c->world_bounds();
    // The z scale and the world z of the origin the kept bounds were worked out at (a position
    // tween it may have left unwritten moves it across z only).
    const float now = object.local_scale_.z;
    const float pivot = frame ? (*frame)[2][2] * object.local_position_.z + (*frame)[3].z : object.local_position_.z;
    const float least = std::min({now, from, to});
    const float most = std::max({now, from, to});
    if (!std::isfinite(least) || !std::isfinite(most) || !std::isfinite(pivot) || !(least > 0 || most < 0))
        return false;
    for (TriggerShape* c : enclosed_) {
        // Per unit of z scale: the centre's offset from the pivot and the half extent.
        const float offset = (c->bounds_.center.z - pivot) / now;
        const float half = c->bounds_.half_extents.z / std::abs(now);
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (const float s : {least, most}) {
            const float centre = pivot + offset * s;
            const float reach = half * std::abs(s);
            lo = std::min(lo, centre - reach);
            hi = std::max(hi, centre + reach);
        }
        // Rounding of the products the exact bounds come from.
        const float margin = slack + 1e-5f * std::max(std::abs(lo), std::abs(hi));
        lo -= margin;
        hi += margin;
        const float min_z = c->bounds_.min_z();
        c->bounds_.center.z = lo + (hi - lo) / 2;
        c->bounds_.half_extents.z = (hi - lo) / 2 + margin;
        c->stale_ = c->reach_ = true;
        longest_ = std::max(longest_, c->bounds_.max_z() - c->bounds_.min_z());
        resort_ = resort_ || c->bounds_.min_z() != min_z;
    }
    return true;
}

// Nearly sorted as a rule (tiles rarely move along z): an insertion sort is about one pass.
void Physics::sort_triggers() {
    for (std::size_t i = 1; i < triggers_.size(); ++i) {
        TriggerShape* c = triggers_[i];
        std::size_t j = i;
        for (; j > 0 && triggers_[j - 1]->bounds_.min_z() > c->bounds_.min_z(); --j) triggers_[j] = triggers_[j - 1];
        triggers_[j] = c;
    }
}

bool Physics::touching(Pair pair) const {
    return std::find(touching_.begin(), touching_.end(), pair) != touching_.end();
}

void Physics::find_contacts() {
    now_.clear();
    entered_.clear();
    for (std::size_t m = 0; m < movers_.size(); ++m) {
        TriggerShape* mover = movers_[m];
        if (!mover->active_and_enabled()) {
            mover->sweeping_ = false;
            continue;
        }
        const ShapeBounds bounds = mover->world_bounds();
        // Swept from where it was at the last step; one just switched on starts where it is.
        const Vec3 from = mover->sweeping_ ? mover->swept_from_ : bounds.center;
        mover->swept_from_ = bounds.center;
        mover->sweeping_ = true;
        // A little slack keeps rounding from ever skipping a pair the exact test would take.
        const float lo = std::min(from.z, bounds.center.z) - bounds.half_extents.z - slack;
        const float hi = std::max(from.z, bounds.center.z) + bounds.half_extents.z + slack;
        const auto by_min_z = [](const TriggerShape* t, float z) { return t->bounds_.min_z() < z; };
        auto it = std::lower_bound(triggers_.begin(), triggers_.end(), lo - longest_, by_min_z);
        for (; it != triggers_.end() && (*it)->bounds_.min_z() <= hi; ++it) {
            TriggerShape* trigger = *it;
            if (trigger->bounds_.max_z() < lo) continue;
            if (&trigger->object() == &mover->object() || !trigger->active_and_enabled()) continue;
            if (trigger->stale_) {
                // Moved only across z: the z range above stands (or the order is mended at the
                // next step), the rest is worked out now that it matters.
                const float min_z = trigger->bounds_.min_z();
                refresh(*trigger);
                resort_ = resort_ || trigger->bounds_.min_z() != min_z;
            }
            if (!swept_overlaps(trigger->bounds_, bounds, from)) continue;
            const Pair pair{trigger, mover};
            now_.push_back(pair);
            if (!touching(pair)) entered_.push_back({trigger, mover, trigger->order_, m});
        }
    }
    touching_.swap(now_);
    // Triggers report in the order they were added, whatever their place along z.
    std::sort(entered_.begin(), entered_.end(), [](const Contact& a, const Contact& b) {
        return a.trigger_order != b.trigger_order ? a.trigger_order < b.trigger_order : a.other_order < b.other_order;
    });
}

void Physics::step() {
    refresh_stale();
    find_contacts();
    // A contact handled earlier in this step may switch off, or destroy, a later one's
    // colliders (a landing switches its tile off, a game end the ball): those report nothing.
    // Handlers never run a step, so the list stays put under them.
    for (const Contact& c : entered_) report(c);
}

void Physics::report(const Contact& c) {
    if (!touching({c.trigger, c.other})) return;
    if (!c.trigger->active_and_enabled() || !c.other->active_and_enabled()) return;
    // By index over the components there are now: a handler may add one.
    GameObject& object = c.trigger->object();
    const std::size_t count = object.components().size();
    for (std::size_t i = 0; i < count; ++i) {
        Component& component = *object.components()[i];
        if (component.active_and_enabled()) component.on_trigger_enter(*c.other);
    }
}

} // namespace vorla::engine
