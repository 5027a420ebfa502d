/*
 * Converts between drawable pixels and the reference canvas, and works out which part of the
 * screen the interface may use. CanvasFit::of gives the scale and origin that screen_area builds
 * on, while bleed_to stretches rectangles from the safe area to the screen's edge.
 */
#include "backend/gl/canvas_fit.h"

#include "engine/ui.h"

#include <algorithm>

namespace vorla::gl {

CanvasFit CanvasFit::of(engine::Vec2 drawable) {
    const engine::Vec2 ratio = drawable / engine::reference_resolution;
    CanvasFit fit;
    // The smaller ratio lets the whole canvas fit; the floor keeps later divisions by scale
    // finite. A 1080 x 2400 drawable gives scale 1 and origin y 240, so the visible area runs from
    // y -240 to 2160.
    fit.scale = std::max(std::min(ratio.x, ratio.y), 1e-6f);
    fit.origin = (drawable - engine::reference_resolution * fit.scale) * 0.5f;
    return fit;
}

engine::Rect bleed_to(const engine::Rect& rect, const engine::Rect& edges, const engine::Rect& visible) {
    constexpr float reach = 0.5f; // reference pixels of rounding
    engine::Vec2 min = rect.min, max = rect.max();
    const engine::Vec2 edge_max = edges.max(), visible_max = visible.max();
    // Each side is tested alone and can only move outwards.
    if (min.x <= edges.min.x + reach) min.x = std::min(min.x, visible.min.x);
    if (min.y <= edges.min.y + reach) min.y = std::min(min.y, visible.min.y);
    if (max.x >= edge_max.x - reach) max.x = std::max(max.x, visible_max.x);
    if (max.y >= edge_max.y - reach) max.y = std::max(max.y, visible_max.y);
    return {min, max - min};
}

engine::ScreenArea screen_area(glm::ivec2 drawable, const SafeInsets& insets) {
    const engine::Vec2 size = glm::max(engine::Vec2(drawable), engine::Vec2(1));
    const CanvasFit fit = CanvasFit::of(size);
    engine::ScreenArea area;
    area.whole = fit.visible(size);
    // Insets larger than the screen (a bad report) leave at least a sliver, never a negative rect.
    const engine::Vec2 lead = glm::max(engine::Vec2(insets.left, insets.top), engine::Vec2(0)) / fit.scale;
    const engine::Vec2 trail = glm::max(engine::Vec2(insets.right, insets.bottom), engine::Vec2(0)) / fit.scale;
    const engine::Vec2 inner = glm::max(area.whole.size - lead - trail, engine::Vec2(1));
    // The lead is capped so the safe part stays inside the whole. Insets of 800 left and right on
    // a 1080-wide area leave a width of 1, starting at 800.
    area.safe = {area.whole.min + glm::min(lead, area.whole.size - inner), inner};
    return area;
}

} // namespace vorla::gl
