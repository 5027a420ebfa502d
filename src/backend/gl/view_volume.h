#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace vorla::gl {

// The six planes bounding what a view shows, in world space, each pointing inwards
// (a point p is inside a plane n when dot(n.xyz, p) + n.w >= 0).
struct ViewVolume {
    std::array<glm::vec4, 6> planes{};
};

ViewVolume view_volume(const glm::mat4& view_projection);

// False only when the box -half_extent .. half_extent of `model`'s space lies wholly outside
// one of the planes: it cannot put a pixel on the screen. A box across a corner of the
// volume may still count as seen.
bool may_be_seen(const ViewVolume& volume, const glm::mat4& model, glm::vec3 half_extent);

// The least distance from `eye` to any point of the box, or a little less (never more).
float nearest_distance(glm::vec3 eye, const glm::mat4& model, glm::vec3 half_extent);

} // namespace vorla::gl
