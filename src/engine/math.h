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

// An axis-aligned rectangle (y down on the screen's canvas).
struct Rect {
    Vec2 min{0};
    Vec2 size{0};
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    Vec2 max() const { return min + size; }
};

// The user interface is laid out in reference pixels of a portrait canvas of this size,
// scaled to the window (y grows downwards).
inline constexpr Vec2 reference_resolution{1080, 1920};

// Where the screen lies in reference pixels: `whole` is everything drawn (the 1080 x 1920
// canvas centred in it), `safe` the part clear of notches, rounded corners and system bars.
// The interface is laid out against `safe`; backdrops reach on to `whole`. Without a screen
// both are the reference canvas.
struct ScreenArea {
    Rect whole{{0, 0}, reference_resolution};
    Rect safe{{0, 0}, reference_resolution};
    // Wider than tall: too little height for the portrait layout.
    bool landscape() const { return whole.size.x > whole.size.y; }
};

} // namespace vorla::engine
