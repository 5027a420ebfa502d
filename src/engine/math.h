/*
 * Short names for the glm types, plus a colour and the rotation that turns nothing.
 */
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorla::engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Alpha is already 0..1, so it is not divided.
inline Color rgb255(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

// The order is w, x, y, z.
inline const Quat identity_rotation{1, 0, 0, 0};

} // namespace vorla::engine
