/*
 * Builds the mapping from layout units to clip space for both kinds of widget tree. The screen
 * variant scales by the canvas fit and works in drawable pixels; the world variant derives its
 * axes from the camera and the object's scale.
 */
#include "backend/gl/widget_frame.h"

#include "engine/game_object.h"

#include <glm/ext/matrix_clip_space.hpp>

#include <cmath>

namespace vorla::gl {

WidgetFrame screen_frame(glm::ivec2 drawable) {
    const CanvasFit fit = CanvasFit::of(engine::Vec2(drawable));
    WidgetFrame frame;
    // Bottom and top are swapped so that y grows downwards from the top left corner, as in layout.
    frame.matrix = glm::ortho(0.0f, float(drawable.x), float(drawable.y), 0.0f, -1.0f, 1.0f);
    frame.base = glm::vec3(fit.origin, 0);
    frame.ex = {fit.scale, 0, 0};
    frame.ey = {0, fit.scale, 0};
    frame.pixels_per_unit = fit.scale;
    frame.snap_to_pixels = true;
    frame.visible = fit.visible(engine::Vec2(drawable));
    frame.drawable = drawable;
    return frame;
}

std::optional<WidgetFrame> world_frame(const engine::Widget& root, const CameraView& view) {
    const engine::GameObject& object = root.object();
    const engine::Vec2 local(object.local_scale());
    const engine::Vec2 world(object.world_scale());
    // Also keeps the division by local below away from zero.
    if (std::abs(local.x * local.y) < 1e-9f || std::abs(world.x * world.y) < 1e-9f) return std::nullopt;
    // layout_rect already applies the root's own scale; the parents' scale comes on top.
    const engine::Vec2 parents = world / local;
    const engine::Rect rect = engine::layout_rect(root, view.interpolation);
    // The base is chosen so that at(pivot_point) gives exactly the object's drawn position.
    const engine::Vec2 pivot_point = rect.min + rect.size * root.pivot - root.offset;
    WidgetFrame frame;
    frame.matrix = view.view_projection;
    frame.ex = view.right * parents.x;
    frame.ey = -view.up * parents.y;
    frame.base = drawn_position(object, view.interpolation) - frame.ex * pivot_point.x - frame.ey * pivot_point.y;
    frame.pixels_per_unit = 48;
    return frame;
}

} // namespace vorla::gl
