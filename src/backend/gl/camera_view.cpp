/*
 * Turns a scene camera into the matrices and axes the renderer draws with, at a moment between two
 * fixed steps. Positions come from the object's interpolated matrix, so camera and objects agree
 * when given the same interpolation.
 */
#include "backend/gl/camera_view.h"

#include "engine/game_object.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace vorla::gl {

glm::vec3 drawn_position(const engine::GameObject& object, float interpolation) {
    return glm::vec3(object.interpolated_matrix(interpolation)[3]);
}

CameraView make_camera_view(const engine::Camera& camera, float aspect, float interpolation) {
    const engine::GameObject& object = camera.object();
    CameraView v;
    v.interpolation = interpolation;
    const glm::mat4 placed = object.interpolated_matrix(interpolation);
    // Normalising the columns takes the scale out; quat_cast needs a pure rotation.
    const glm::mat3 turn(glm::normalize(glm::vec3(placed[0])), glm::normalize(glm::vec3(placed[1])),
                         glm::normalize(glm::vec3(placed[2])));
    const glm::quat rotation = glm::normalize(glm::quat_cast(turn));
    v.position = glm::vec3(placed[3]);
    v.right = rotation * glm::vec3(1, 0, 0);
    v.up = rotation * glm::vec3(0, 1, 0);
    v.forward = rotation * glm::vec3(0, 0, 1);
    // The inverse of the camera's placement: move its position to the origin, then undo its
    // rotation, for which the conjugate of a unit quaternion is enough.
    v.view = glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(glm::mat4(1), -v.position);
    const float near_plane = std::max(camera.near_plane, 1e-3f);
    v.far_plane = std::max(camera.far_plane, near_plane * 2);
    v.near_fade = std::max(camera.near_fade, 0.0f);
    float fov = glm::radians(std::clamp(camera.field_of_view, 1.0f, 170.0f));
    // On a screen narrower than fit_aspect the vertical angle widens to keep the horizontal one.
    // With 60 degrees, fit_aspect 0.5625 and aspect 0.45, tan(30°) grows 1.25 times, giving about
    // 71.6 degrees.
    if (camera.fit_aspect > 0 && aspect > 0 && aspect < camera.fit_aspect)
        fov = std::min(2 * std::atan(std::tan(fov / 2) * camera.fit_aspect / aspect), glm::radians(170.0f));
    v.projection = glm::perspectiveLH_NO(fov, std::max(aspect, 1e-3f), near_plane, v.far_plane);
    v.view_projection = v.projection * v.view;
    return v;
}

} // namespace vorla::gl
