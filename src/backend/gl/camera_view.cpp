#include "backend/gl/camera_view.h"

#include "engine/game_object.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace vorla::gl {

CameraView make_camera_view(const engine::Camera& camera, float aspect) {
    const engine::GameObject& object = camera.object();
    CameraView v;
    const glm::quat rotation = glm::normalize(object.rotation());
    v.position = object.position();
    v.right = rotation * glm::vec3(1, 0, 0);
    v.up = rotation * glm::vec3(0, 1, 0);
    v.forward = rotation * glm::vec3(0, 0, 1);
    v.view = glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(glm::mat4(1), -v.position);
    const float near_plane = std::max(camera.near_plane, 1e-3f);
    v.far_plane = std::max(camera.far_plane, near_plane * 2);
    const float fov = glm::radians(std::clamp(camera.field_of_view, 1.0f, 170.0f));
    v.projection = glm::perspectiveLH_NO(fov, std::max(aspect, 1e-3f), near_plane, v.far_plane);
    v.view_projection = v.projection * v.view;
    return v;
}

} // namespace vorla::gl
