#pragma once
#include "engine/render.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vorla::gl {

// The camera convention: a camera looks along its object's local +z with +y up, and its
// local +x shows on the right of the screen. World +z is the direction of travel, so a
// camera with no rotation looks down the track; the game tilts it down by rotating about
// +x (a positive angle pitches the view towards the ground) and puts it behind and above
// the ball. Lanes at +x appear on the right, the side a rightward drag steers to.
struct CameraView {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::mat4 view_projection{1};
    glm::vec3 position{0};
    glm::vec3 right{1, 0, 0};
    glm::vec3 up{0, 1, 0};
    glm::vec3 forward{0, 0, 1};
    float far_plane = 400;
    float near_fade = 0; // Camera::near_fade
    // How far between the last two fixed steps this view is drawn (Scene::interpolation()).
    float interpolation = 1;
};

// The view of `camera` (its object's world position and rotation; scale ignored) on a
// drawable of this aspect (width / height), with the camera where it is `interpolation` of
// the way between the last two fixed steps (1: where it is now).
CameraView make_camera_view(const engine::Camera& camera, float aspect, float interpolation = 1);

// Where an object is drawn: its world position `interpolation` of the way between the last
// two fixed steps.
glm::vec3 drawn_position(const engine::GameObject& object, float interpolation);

} // namespace vorla::gl
