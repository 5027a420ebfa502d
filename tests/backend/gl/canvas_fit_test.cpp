#include "backend/gl/canvas_fit.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::gl;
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

// A touch in a bar counts at the nearest point of the canvas's edge, so a tap anywhere on a
// phone taller or wider than 9:16 reaches the touch surface; inside the canvas nothing moves.
TEST(CanvasFit, TouchesInTheBarsCountAtTheCanvasEdge) {
    const FitCase cases[] = {
        {"tall phone: bar above", {1080, 2400}, {1080, 2400}, {300, 100}, {300, 0}},
        {"tall phone: bar below", {1080, 2400}, {1080, 2400}, {700, 2390}, {700, 1920}},
        {"landscape: bar at the left", {1920, 1080}, {1920, 1080}, {10, 540}, {0, 960}},
        {"landscape: bar at the right", {1920, 1080}, {1920, 1080}, {1900, 0}, {1080, 0}},
        {"inside the canvas: unchanged", {1920, 1080}, {1920, 1080}, {960, 540}, {540, 960}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 p = ScreenMapping{c.window, c.drawable}.window_touch_to_canvas(c.window_point);
        EXPECT_NEAR(p.x, c.canvas_point.x, 1e-2);
        EXPECT_NEAR(p.y, c.canvas_point.y, 1e-2);
    }
}

TEST(CanvasFit, DrawableAndCanvasRoundTrip) {
    const CanvasFit fit = CanvasFit::of({1000, 700});
    EXPECT_NEAR(fit.scale, 700.0f / 1920, 1e-6);
    const Vec2 back = fit.to_canvas(fit.to_drawable({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
}

// Plain rectangles at the canvas's edge carry on into the bars; the rest stay where they are.
TEST(CanvasFit, RectanglesAtTheEdgeBleedIntoTheBars) {
    struct Case {
        const char* name;
        Vec2 drawable;
        engine::Rect rect, expected;
    };
    const Case cases[] = {
        {"whole canvas, landscape: out to both sides",
         {1920, 1080},
         {{0, 0}, {1080, 1920}},
         {{-1166.667f, 0}, {3413.333f, 1920}}},
        {"whole canvas, tall phone: up and down", {1080, 2400}, {{0, 0}, {1080, 1920}}, {{0, -240}, {1080, 2400}}},
        {"a glow at the left edge: left only",
         {1920, 1080},
         {{0, 0}, {120, 1920}},
         {{-1166.667f, 0}, {1286.667f, 1920}}},
        {"a top quarter: sideways and up", {1080, 2400}, {{0, 0}, {1080, 480}}, {{0, -240}, {1080, 720}}},
        {"inside the canvas: unchanged", {1920, 1080}, {{100, 200}, {300, 400}}, {{100, 200}, {300, 400}}},
        {"same aspect: nothing to reach", {540, 960}, {{0, 0}, {1080, 1920}}, {{0, 0}, {1080, 1920}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Rect r = bleed_to(c.rect, CanvasFit::of(c.drawable).visible(c.drawable));
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-2);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-2);
        EXPECT_NEAR(r.size.x, c.expected.size.x, 1e-2);
        EXPECT_NEAR(r.size.y, c.expected.size.y, 1e-2);
    }
}

} // namespace
} // namespace vorla::test
