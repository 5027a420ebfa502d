#include "backend/gl/canvas_fit.h"

#include "engine/ui.h"

#include <algorithm>

namespace vorla::gl {

CanvasFit CanvasFit::of(engine::Vec2 drawable) {
    const engine::Vec2 ratio = drawable / engine::reference_resolution;
    CanvasFit fit;
    fit.scale = std::max(std::min(ratio.x, ratio.y), 1e-6f);
    fit.origin = (drawable - engine::reference_resolution * fit.scale) * 0.5f;
    return fit;
}

} // namespace vorla::gl
