#pragma once
#include "engine/trigger_shape.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorla::engine {

// Trigger contacts, found once per fixed step. Each mover (a collider that is not a
// trigger) is swept along the straight path it took since the last step, so a fast mover
// meets a thin trigger whatever the frame rate. A pair that begins to touch reports one
// enter to the trigger's components; nothing is buffered beyond the step. A pair in which
// either side is switched off is forgotten, so switching back on while overlapping enters
// again; a mover switched on starts its sweeps where it is then.
//
// The track holds about a hundred trigger boxes and one ball. Each trigger's bounds are
// worked out again only when it has moved, and kept sorted along z (the scene is long
// along z), so a step tests only the triggers whose z range meets a mover's. A trigger
// moved only across z (a tile dropping in far ahead) keeps its z range, which still holds,
// and has the rest of its bounds worked out when a mover's z range first meets it.
class Physics {
public:
    void add(TriggerShape& collider);
    void remove(const TriggerShape& collider);
    // The collider's object moved, or its shape changed; `z` false when its world z range
    // is known to be as it was.
    void moved(TriggerShape& collider, bool z = true);
    void step();
    // An unturned object is to be scaled along z anywhere between `from` and `to` while nobody
    // looks: each trigger below it keeps, as its z range, the range its bounds can reach
    // meanwhile, and has its bounds worked out when a mover comes near. False (nothing kept)
    // when that range cannot be told: a turn or a scale through zero on the way, or a trigger
    // below whose z range is still to be worked out. Reads nothing of the object that its
    // tweens left unwritten, unless a trigger below keeps such a reach already.
    bool enclose_scaled(GameObject& object, float from, float to);
    std::size_t collider_count() const { return movers_.size() + triggers_.size(); }

private:
    struct Contact {
        TriggerShape* trigger;
        TriggerShape* other;
        std::uint64_t trigger_order;
        std::size_t other_order;
    };
    using Pair = std::pair<const TriggerShape*, const TriggerShape*>;

    void refresh_stale();
    static void gather_triggers(GameObject& object, std::vector<TriggerShape*>& out);
    void refresh(TriggerShape& trigger);
    void find_contacts();
    void report(const Contact& contact);
    bool touching(Pair pair) const;
    void sort_triggers();

    std::vector<TriggerShape*> movers_;   // colliders that are not triggers, in order of adding
    std::vector<TriggerShape*> triggers_; // sorted by their bounds' least z
    std::vector<TriggerShape*> stale_;    // triggers whose z range is to be worked out again
    float longest_ = 0;                   // the longest z extent a trigger has had
    bool resort_ = false;                 // a trigger was added
    std::uint64_t next_order_ = 0;
    std::vector<Pair> touching_;
    // Scratch of the step, kept to save allocations.
    std::vector<Pair> now_;
    std::vector<Contact> entered_;
    std::vector<TriggerShape*> enclosed_;
};

} // namespace vorla::engine
