#include "backend/gl/view_volume.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace vorla::gl {

// Gribb and Hartmann: each plane is a sum or difference of the matrix's last row and
// another, so clip-space -w <= x, y, z <= w become world-space planes.
ViewVolume view_volume(const glm::mat4& view_projection) {
    const glm::mat4 rows = glm::transpose(view_projection);
    ViewVolume v;
    for (int axis = 0; axis < 3; ++axis) {
        v.planes[std::size_t(axis * 2)] = rows[3] + rows[axis];
        v.planes[std::size_t(axis * 2 + 1)] = rows[3] - rows[axis];
    }
    return v;
}

bool may_be_seen(const ViewVolume& volume, const glm::mat4& model, glm::vec3 half_extent) {
    const glm::vec3 centre(model[3]);
    const glm::vec3 axes[3] = {glm::vec3(model[0]) * half_extent.x, glm::vec3(model[1]) * half_extent.y,
                               glm::vec3(model[2]) * half_extent.z};
    for (const glm::vec4& plane : volume.planes) {
        const glm::vec3 n(plane);
        // How far the box reaches along the plane's normal, either way of its centre.
        const float reach =
            std::abs(glm::dot(n, axes[0])) + std::abs(glm::dot(n, axes[1])) + std::abs(glm::dot(n, axes[2]));
        if (glm::dot(n, centre) + plane.w < -reach) return false;
    }
    return true;
}

// The box's centre less the radius of the sphere round it: cheap, and never too far.
float nearest_distance(glm::vec3 eye, const glm::mat4& model, glm::vec3 half_extent) {
    const glm::vec3 reach = glm::abs(glm::vec3(model[0]) * half_extent.x) +
                            glm::abs(glm::vec3(model[1]) * half_extent.y) +
                            glm::abs(glm::vec3(model[2]) * half_extent.z);
    return std::max(0.0f, glm::length(glm::vec3(model[3]) - eye) - glm::length(reach));
}

} // namespace vorla::gl
