#pragma once
#include "engine/math.h"
#include "engine/ui.h"

namespace vorla::gl {

// How the 1080 x 1920 reference canvas sits in a drawable: scaled to fit whole, centred,
// with bars on the sides (or top and bottom) where the aspect differs.
struct CanvasFit {
    float scale = 1;        // drawable pixels per reference pixel
    engine::Vec2 origin{0}; // drawable pixel of the canvas's top-left corner (y down)

    static CanvasFit of(engine::Vec2 drawable);
    engine::Vec2 to_drawable(engine::Vec2 canvas_point) const { return origin + canvas_point * scale; }
    engine::Vec2 to_canvas(engine::Vec2 drawable_point) const { return (drawable_point - origin) / scale; }
    // A touch in a bar beside the canvas counts at the nearest point of its edge, as the bars
    // are drawn as the canvas's edge carried on (a tap there still starts a game).
    engine::Vec2 touch_to_canvas(engine::Vec2 drawable_point) const {
        return glm::clamp(to_canvas(drawable_point), engine::Vec2(0), engine::reference_resolution);
    }
    // The whole drawable in canvas units: the canvas and the bars beside it.
    engine::Rect visible(engine::Vec2 drawable) const { return {to_canvas({0, 0}), drawable / scale}; }
};

// A rectangle that reaches an edge of the canvas carries on to the same edge of `visible`,
// so backgrounds and dim layers cover the bars of a window that is not 9:16 too.
engine::Rect bleed_to(const engine::Rect& rect, const engine::Rect& visible);

// Window coordinates (what SDL reports for the mouse) against drawable pixels (what GL
// draws into); they differ on high-DPI screens.
struct ScreenMapping {
    engine::Vec2 window_size{1};
    engine::Vec2 drawable_size{1};

    engine::Vec2 pixels_per_point() const { return drawable_size / window_size; }
    engine::Vec2 window_to_canvas(engine::Vec2 window_point) const {
        return CanvasFit::of(drawable_size).to_canvas(window_point * pixels_per_point());
    }
    engine::Vec2 window_touch_to_canvas(engine::Vec2 window_point) const {
        return CanvasFit::of(drawable_size).touch_to_canvas(window_point * pixels_per_point());
    }
    // A movement in drawable pixels as reference pixels, so the same share of the screen is
    // the same movement at every window size.
    engine::Vec2 drawable_delta_to_canvas(engine::Vec2 drawable_delta) const {
        return drawable_delta / CanvasFit::of(drawable_size).scale;
    }
    engine::Vec2 window_delta_to_canvas(engine::Vec2 window_delta) const {
        return drawable_delta_to_canvas(window_delta * pixels_per_point());
    }
};

} // namespace vorla::gl
