/*
 * Checks how a 1080 x 1920 reference canvas is fitted into a drawable of another shape, and the
 * mappings that follow from the fit. The scale is the smaller of the width and height ratios, and
 * the space left over is split evenly on both sides, so canvas coordinates run below 0 and past
 * the canvas size in the bars. Pointer mapping, safe area and bleeding rectangles all work in
 * those coordinates, with y growing downwards. Each test runs a table of named cases.
 */
#include "backend/gl/canvas_fit.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::gl;
namespace {

using engine::Vec2;

// Shared by the two pointer tests: window_point goes in and canvas_point is the expected result.
// Window and drawable sizes differ only on high-DPI screens.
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
        // For the 1920 x 1080 window the scale is 1080 / 1920 = 0.5625 and the canvas is 607.5
        // wide, leaving 656.25 at each side. Window x = 0 thus maps to -656.25 / 0.5625 =
        // -1166.667.
        const Vec2 p = ScreenMapping{c.window, c.drawable}.window_to_canvas(c.window_point);
        EXPECT_NEAR(p.x, c.canvas_point.x, 1e-2);
        EXPECT_NEAR(p.y, c.canvas_point.y, 1e-2);
    }
}

// The interface reaches past the canvas to the screen's edges, so a touch counts where it is
// there too; only a point off the drawable (a drag that left the window) is brought back.
TEST(CanvasFit, TouchesPastTheCanvasCountWhereTheyAre) {
    const FitCase cases[] = {
        {"tall phone: above the canvas", {1080, 2400}, {1080, 2400}, {300, 100}, {300, -140}},
        {"tall phone: below the canvas", {1080, 2400}, {1080, 2400}, {700, 2390}, {700, 2150}},
        {"landscape: left of the canvas", {1920, 1080}, {1920, 1080}, {10, 540}, {-1148.889f, 960}},
        {"off the window: at its edge", {1080, 2400}, {1080, 2400}, {1200, -50}, {1080, -240}},
        {"inside the canvas: unchanged", {1920, 1080}, {1920, 1080}, {960, 540}, {540, 960}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike window_to_canvas, this limits the point to the drawable first: (1200, -50) on a
        // 1080 x 2400 screen becomes (1080, 0), then (1080, -240) on the canvas.
        const Vec2 p = ScreenMapping{c.window, c.drawable}.window_touch_to_canvas(c.window_point);
        EXPECT_NEAR(p.x, c.canvas_point.x, 1e-2);
        EXPECT_NEAR(p.y, c.canvas_point.y, 1e-2);
    }
}

// The screen in reference pixels: the whole drawable around the centred canvas, and the
// safe part inside the insets (given in drawable pixels, so they shrink by the fit's scale).
TEST(CanvasFit, ScreenAreaIsTheDrawableLessItsInsets) {
    struct Case {
        const char* name;
        glm::ivec2 drawable;
        // The cases give the top inset first, the bottom third and the left last.
        SafeInsets insets;
        engine::Rect whole, safe;
    };
    const Case cases[] = {
        {"9:16, no insets: the canvas", {540, 960}, {}, {{0, 0}, {1080, 1920}}, {{0, 0}, {1080, 1920}}},
        {"20:9 with a notch and a home bar",
         {1080, 2400},
         {90, 0, 60, 0},
         {{0, -240}, {1080, 2400}},
         {{0, -150}, {1080, 2250}}},
        {"high DPI 20:9: insets scale with the drawable",
         {1440, 3200},
         {120, 0, 80, 0},
         {{0, -240}, {1080, 2400}},
         {{0, -150}, {1080, 2250}}},
        {"4:3 tablet: wider, same height", {1536, 2048}, {}, {{-180, 0}, {1440, 1920}}, {{-180, 0}, {1440, 1920}}},
        {"landscape with a notch at the left",
         {1920, 1080},
         {0, 0, 0, 90},
         {{-1166.667f, 0}, {3413.333f, 1920}},
         {{-1006.667f, 0}, {3253.333f, 1920}}},
        {"insets over the whole screen: a sliver, never negative",
         {540, 960},
         {2000, 0, 2000, 0},
         {{0, 0}, {1080, 1920}},
         {{0, 1919}, {1080, 1}}},
    };
    auto expect_rect = [](const engine::Rect& got, const engine::Rect& want) {
        EXPECT_NEAR(got.min.x, want.min.x, 1e-2);
        EXPECT_NEAR(got.min.y, want.min.y, 1e-2);
        EXPECT_NEAR(got.size.x, want.size.x, 1e-2);
        EXPECT_NEAR(got.size.y, want.size.y, 1e-2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For 1440 x 3200 the scale is 4/3, so a top inset of 120 becomes 90 and a bottom one of
        // 80 becomes 60: the safe part starts at -240 + 90 = -150 and is 2400 - 150 = 2250 high.
        // Insets larger than the screen leave a height of 1.
        const engine::ScreenArea area = screen_area(c.drawable, c.insets);
        expect_rect(area.whole, c.whole);
        expect_rect(area.safe, c.safe);
    }
}

TEST(CanvasFit, DrawableAndCanvasRoundTrip) {
    // Height limits this fit, since 700 / 1920 is less than 1000 / 1080; the round trip then also
    // covers the sideways offset.
    const CanvasFit fit = CanvasFit::of({1000, 700});
    EXPECT_NEAR(fit.scale, 700.0f / 1920, 1e-6);
    const Vec2 back = fit.to_canvas(fit.to_drawable({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
}

// Plain rectangles at the safe area's edge carry on to the screen's; the rest stay where they are.
TEST(CanvasFit, RectanglesAtTheEdgeBleedIntoTheBars) {
    struct Case {
        const char* name;
        Vec2 drawable;
        engine::Rect rect, expected;
        // The safe area whose sides count as edges. Cases that leave it out use the plain canvas.
        engine::Rect edges{{0, 0}, {1080, 1920}};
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
        {"a scrim on the safe area of a notched phone: under the notch too",
         {1080, 2400},
         {{0, -150}, {1080, 2250}},
         {{0, -240}, {1080, 2400}},
         {{0, -150}, {1080, 2250}}},
        {"a bar at the safe area's top: under the notch, not down",
         {1080, 2400},
         {{0, -150}, {1080, 200}},
         {{0, -240}, {1080, 290}},
         {{0, -150}, {1080, 2250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each side is judged alone: only one lying on the matching side of edges moves out to the
        // visible area. A bar from -150 with height 200 under a notch grows up to -240 and is 290
        // high, so its bottom stays at 50.
        const engine::Rect r = bleed_to(c.rect, c.edges, CanvasFit::of(c.drawable).visible(c.drawable));
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-2);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-2);
        EXPECT_NEAR(r.size.x, c.expected.size.x, 1e-2);
        EXPECT_NEAR(r.size.y, c.expected.size.y, 1e-2);
    }
}

} // namespace
} // namespace vorla::test
