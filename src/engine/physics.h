#pragma once
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace vorla::engine {

class Collider;

// Trigger contacts, found once per fixed step. A pair that begins to overlap reports one
// enter to the trigger's components; nothing is buffered beyond the step. A pair in which
// either side is switched off is forgotten, so switching back on while overlapping enters
// again. A plain loop: the track holds about a hundred boxes and one ball.
class Physics {
public:
    void add(Collider& collider);
    void remove(const Collider& collider);
    void step();
    std::size_t collider_count() const { return colliders_.size(); }

private:
    std::vector<Collider*> colliders_;
    std::set<std::pair<const Collider*, const Collider*>> touching_;
};

} // namespace vorla::engine
