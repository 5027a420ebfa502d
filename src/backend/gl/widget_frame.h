#pragma once
#include "backend/gl/camera_view.h"
#include "backend/gl/canvas_fit.h"
#include "engine/ui.h"

#include <glm/mat4x4.hpp>

#include <optional>

namespace vorla::gl {

// Where a widget's layout coordinates (y down: reference pixels for screen widgets, world
// units below a world-space widget) are drawn: target = base + x * ex + y * ey, then
// `matrix` to clip space.
struct WidgetFrame {
    glm::mat4 matrix{1};
    glm::vec3 base{0};
    glm::vec3 ex{1, 0, 0};
    glm::vec3 ey{0, 1, 0};
    float pixels_per_unit = 1; // how finely text is rasterised
    bool snap_to_pixels = false;
    // Screen frames: the drawable in layout units, for plain rectangles that bleed into the bars.
    std::optional<engine::Rect> visible;

    glm::vec3 at(engine::Vec2 p) const { return base + p.x * ex + p.y * ey; }
};

// The canvas fitted into the drawable.
WidgetFrame screen_frame(glm::ivec2 drawable);

// A world-space widget tree: the root's pivot point sits at its object's world position
// (moved by its offset along the camera's right and up), the quad faces the camera and
// one layout unit is one world unit, scaled by the scale of the objects above the root.
// Empty when the root is squashed to nothing.
std::optional<WidgetFrame> world_frame(const engine::Widget& root, const CameraView& view);

} // namespace vorla::gl
