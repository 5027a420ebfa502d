#pragma once
#include "engine/math.h"
#include "engine/ui.h"

namespace vorla::gl {

// How the 1080 x 1920 reference canvas sits in a drawable: scaled to fit whole and centred.
// Where the aspect differs the screen reaches past the canvas on two sides; the interface
// is laid out on all of it (engine::ScreenArea), in the canvas's units.
struct CanvasFit {
    float scale = 1;        // drawable pixels per reference pixel
    engine::Vec2 origin{0}; // drawable pixel of the canvas's top-left corner (y down)

    static CanvasFit of(engine::Vec2 drawable);
    engine::Vec2 to_drawable(engine::Vec2 canvas_point) const { return origin + canvas_point * scale; }
    engine::Vec2 to_canvas(engine::Vec2 drawable_point) const { return (drawable_point - origin) / scale; }
    // A touch counts where it is, past the canvas too: the interface reaches the screen's
    // edges. Only a point off the drawable (a drag that left the window) is brought back.
    engine::Vec2 touch_to_canvas(engine::Vec2 drawable_point, engine::Vec2 drawable) const {
        const engine::Rect v = visible(drawable);
        return glm::clamp(to_canvas(drawable_point), v.min, v.max());
    }
    // The whole drawable in canvas units: the canvas and the bars beside it.
    engine::Rect visible(engine::Vec2 drawable) const { return {to_canvas({0, 0}), drawable / scale}; }
};

// A rectangle that reaches an edge of `edges` (the safe area the interface is laid out on)
// carries on to the same edge of `visible`, so backgrounds and dim layers cover the notch
// and the rounded corners too.
engine::Rect bleed_to(const engine::Rect& rect, const engine::Rect& edges, const engine::Rect& visible);

// Pixels of the drawable kept clear of notches, rounded corners and system bars, on each side.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
};

// The screen in reference pixels for a drawable: all of it, and its safe part.
engine::ScreenArea screen_area(glm::ivec2 drawable, const SafeInsets& insets = {});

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
        return CanvasFit::of(drawable_size).touch_to_canvas(window_point * pixels_per_point(), drawable_size);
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
