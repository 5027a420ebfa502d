#include "backend/gl/trail_history.h"

#include "engine/game_object.h"

#include <algorithm>

namespace vorla::gl {
namespace {
// Enough for a second at 240 frames a second; older points have faded out long before.
constexpr std::size_t max_points = 240;
} // namespace

void TrailHistory::update(const std::vector<const engine::TrailEffect*>& live, double now, float interpolation) {
    ++frame_;
    for (const engine::TrailEffect* trail : live) {
        Entry& entry = entries_[trail];
        // Same address, other object: a new trail where a freed one was.
        if (entry.object != &trail->object()) entry = Entry{&trail->object(), {}, 0, trail->restarts()};
        if (entry.restarts != trail->restarts()) {
            entry.points.clear();
            entry.restarts = trail->restarts();
        }
        entry.seen = frame_;
        const glm::vec3 here = glm::vec3(trail->object().interpolated_matrix(interpolation)[3]);
        if (!entry.points.empty() && entry.points.back().time >= now) entry.points.back().position = here;
        else entry.points.push_back({here, now});
        const double lifetime = std::max(double(trail->lifetime), 0.0);
        while (entry.points.size() > 1 && now - entry.points.front().time > lifetime) entry.points.pop_front();
        while (entry.points.size() > max_points) entry.points.pop_front();
    }
    std::erase_if(entries_, [this](const auto& e) { return e.second.seen != frame_; });
}

const std::deque<TrailPoint>* TrailHistory::points(const engine::TrailEffect& trail) const {
    const auto it = entries_.find(&trail);
    return it == entries_.end() ? nullptr : &it->second.points;
}

} // namespace vorla::gl
