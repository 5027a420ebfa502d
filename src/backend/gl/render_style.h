#pragma once
#include "engine/math.h"

#include <glm/geometric.hpp>

namespace vorla::gl {

// The look of the 3D view: soft light from above, a little behind the camera and to the
// left, and fog that fades the far end of the track into the background colour.
struct RenderStyle {
    // Seen where no background image is drawn (and as the fog when there is none).
    engine::Color clear_color = engine::rgb255(236, 230, 244);
    glm::vec3 light_direction = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.45f)); // towards the light
    // Chosen so that a face turned up shows the material's colour as it is.
    glm::vec3 sky_light{0.72f, 0.72f, 0.74f};    // ambient on faces turned up
    glm::vec3 ground_light{0.46f, 0.44f, 0.52f}; // ambient on faces turned down
    float diffuse = 0.32f;
    float specular = 0.14f;
    // Distances from the camera where the fog begins and where it hides everything.
    float fog_start = 70;
    float fog_end = 150;
    // The ball's dark outline: its colour and how strongly it covers the ball's edge.
    glm::vec3 outline_color{0.1f, 0.11f, 0.2f};
    float ball_outline = 0.95f;
};

} // namespace vorla::gl
