/*
 * Checks how window points and drawable pixels map to the 1080 x 1920 reference canvas, and that
 * the mapping to the drawable can be undone.
 */
#include "backend/gl/canvas_fit.h"

#include <gtest/gtest.h>

namespace vorla::gl {
namespace {

using engine::Vec2;

struct FitCase {
    const char* name;
    Vec2 window, drawable;
    Vec2 window_point, canvas_point;
};

// The canvas is fitted whole and centred; mouse coordinates are window points, which a
// high-DPI screen maps to more drawable pixels.
TEST(CanvasFit, WindowPointsMapToTheReferenceCanvas) {
    // A 1920 x 1080 window gives the scale min(1920 / 1080, 1080 / 1920) = 0.5625. The canvas is
    // then 607.5 wide with a bar of 656.25 on each side, so window x 0 is canvas x -656.25 /
    // 0.5625 = -1166.667. Points on a bar are not clamped.
    const FitCase cases[] = {
        {"portrait, same aspect", {540, 960}, {540, 960}, {270, 480}, {540, 960}},
        {"portrait corner", {540, 960}, {540, 960}, {0, 0}, {0, 0}},
        {"high DPI", {540, 960}, {1080, 1920}, {540, 960}, {1080, 1920}},
        {"landscape: bars at the sides", {1920, 1080}, {1920, 1080}, {960, 540}, {540, 960}},
        {"landscape: left of the canvas", {1920, 1080}, {1920, 1080}, {0, 0}, {-1166.667f, 0}},
        {"tall phone: bars above and below", {1080, 2400}, {1080, 2400}, {540, 240}, {540, 0}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 p = ScreenMapping{c.window, c.drawable}.window_to_canvas(c.window_point);
        EXPECT_NEAR(p.x, c.canvas_point.x, 1e-2);
        EXPECT_NEAR(p.y, c.canvas_point.y, 1e-2);
    }
}

TEST(CanvasFit, DrawableAndCanvasRoundTrip) {
    // Height is the tighter side: 700 / 1920 is about 0.365, 1000 / 1080 about 0.926.
    const CanvasFit fit = CanvasFit::of({1000, 700});
    EXPECT_NEAR(fit.scale, 700.0f / 1920, 1e-6);
    const Vec2 back = fit.to_canvas(fit.to_drawable({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
}

} // namespace
} // namespace vorla::gl
