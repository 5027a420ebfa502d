/*
 * Fits the reference canvas whole into a drawable and stretches edge-touching rectangles over the
 * bars beside it.
 */
#include "backend/gl/canvas_fit.h"

#include "engine/ui.h"

#include <algorithm>

namespace vorla::gl {

CanvasFit CanvasFit::of(engine::Vec2 drawable) {
    const engine::Vec2 ratio = drawable / engine::reference_resolution;
    CanvasFit fit;
    // The smaller ratio fits both axes: a 1080 x 1080 drawable gives 0.5625 and an x origin of
    // (1080 - 607.5) / 2 = 236.25. The floor keeps later divisions by scale finite for an empty
    // drawable.
    fit.scale = std::max(std::min(ratio.x, ratio.y), 1e-6f);
    fit.origin = (drawable - engine::reference_resolution * fit.scale) * 0.5f;
    return fit;
}

engine::Rect bleed_to(const engine::Rect& rect, const engine::Rect& visible) {
    constexpr float reach = 0.5f; // reference pixels of rounding
    const engine::Vec2 canvas = engine::reference_resolution;
    engine::Vec2 min = rect.min, max = rect.min + rect.size;
    const engine::Vec2 visible_max = visible.min + visible.size;
    // Each edge is tested on its own and moves only outwards.
    if (min.x <= reach) min.x = std::min(min.x, visible.min.x);
    if (min.y <= reach) min.y = std::min(min.y, visible.min.y);
    if (max.x >= canvas.x - reach) max.x = std::max(max.x, visible_max.x);
    if (max.y >= canvas.y - reach) max.y = std::max(max.y, visible_max.y);
    return {min, max - min};
}

} // namespace vorla::gl
