#pragma once
#include "engine/render.h"

#include <glm/vec3.hpp>

#include <deque>
#include <unordered_map>
#include <vector>

namespace vorla::gl {

struct TrailPoint {
    glm::vec3 position{0};
    double time = 0;
};

// Where each trail's object has been lately, kept by the renderer from frame to frame.
// A trail that is not live in a frame (inactive, disabled, destroyed) loses its history,
// so it starts fresh when it comes back; so does a trail restarted (TrailEffect::restart).
class TrailHistory {
public:
    // `live`: the trails drawn this frame; `now`: the scene's time.
    // `interpolation`: how far between the last two fixed steps the trails are drawn.
    void update(const std::vector<const engine::TrailEffect*>& live, double now, float interpolation = 1);
    // Oldest first; null for a trail without history.
    const std::deque<TrailPoint>* points(const engine::TrailEffect& trail) const;
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        const engine::GameObject* object = nullptr;
        std::deque<TrailPoint> points;
        std::uint64_t seen = 0;
        unsigned restarts = 0;
    };
    std::unordered_map<const engine::TrailEffect*, Entry> entries_;
    std::uint64_t frame_ = 0;
};

} // namespace vorla::gl
