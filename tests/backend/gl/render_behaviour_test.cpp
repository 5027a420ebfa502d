/*
 * Draws small scenes with the renderer into an offscreen window and checks the pixels, the
 * renderer's counters and its log. One rig, opened at 540 x 960, serves the whole suite, so a
 * setting left on its renderer, such as the view scale, carries into later tests unless it is put
 * back. A test builds a scene with the fixture's helpers, draws it, then samples single pixels or
 * measures the box that a colour covers. The canvas is 1080 x 1920, so two of its units make one
 * window pixel, and rows count from the top.
 */
#include "support/gl_rig.h"
#include "support/sample_scenes.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <climits>

namespace vorla::test {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vec2;

// The two colours lie at least 70 apart in each channel, so the small tolerances used below cannot
// take one for the other.
const Color backdrop_blue = pastel(90, 110, 200);
const Color paint_red = pastel(230, 40, 40);

// Bounds are inclusive, so 170..369 is 200 wide with its centre at 269.5. They start inside out,
// which lets the first pixel found set both ends; until then empty() is true and the centre and
// size mean nothing, so check it first.
struct Box {
    int min_x = INT_MAX, min_y = INT_MAX, max_x = -1, max_y = -1;
    bool empty() const { return max_x < 0; }
    float centre_x() const { return (min_x + max_x) / 2.0f; }
    float centre_y() const { return (min_y + max_y) / 2.0f; }
    int width() const { return max_x - min_x + 1; }
    int height() const { return max_y - min_y + 1; }
};

// The pixels that are not the backdrop colour.
Box ink_box(const gl::RgbaImage& image, Color background = backdrop_blue) {
    // Anything further than 12 from the background counts as ink, and one stray pixel is enough to
    // stretch the box. A test that expects an empty box therefore checks the entire frame.
    Box box;
    for (int y = 0; y < image.size.y; ++y)
        for (int x = 0; x < image.size.x; ++x)
            if (!pixel_at(image, x, y).near(background, 12)) {
                box.min_x = std::min(box.min_x, x);
                box.max_x = std::max(box.max_x, x);
                box.min_y = std::min(box.min_y, y);
                box.max_y = std::max(box.max_y, y);
            }
    return box;
}

// Where pixels near `colour` lie.
Box colour_box(const gl::RgbaImage& image, Color colour, int tolerance) {
    // The tolerance decides what belongs. Small values take in flat widget colours and leave out
    // blended edges, while 120 accepts the shading on a cube and still keeps pure red, green and
    // blue apart, as they differ by 255 in two channels.
    Box box;
    for (int y = 0; y < image.size.y; ++y)
        for (int x = 0; x < image.size.x; ++x)
            if (pixel_at(image, x, y).near(colour, tolerance)) {
                box.min_x = std::min(box.min_x, x);
                box.max_x = std::max(box.max_x, x);
                box.min_y = std::min(box.min_y, y);
                box.max_y = std::max(box.max_y, y);
            }
    return box;
}

class RenderBehaviour : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // Ownership passes from the unique_ptr to the static pointer and ends in
        // TearDownTestSuite. When opening fails the pointer stays null, and SetUp then skips the
        // test instead of using it.
        rig = GlRig::open({540, 960}, error).release();
        if (!rig) FAIL() << "no offscreen GL: " << error;
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    void SetUp() override {
        if (!rig) GTEST_SKIP() << "no offscreen GL";
        // The rig's log outlives each test, and tests count its lines exactly, so what earlier
        // tests logged has to go.
        rig->log.lines.clear();
    }

    static void add_backdrop(Scene& scene, Color colour = backdrop_blue) {
        // The parent's name matters: the fog test finds this object by it to add a band behind the
        // world.
        auto& image = scene.create("sky", &scene.create("backgrounds")).add<engine::Image>();
        // Stretched both ways with no size of its own, the image fills the window, including the
        // bars beside the canvas when the window is wider than 9:16.
        image.stretch_x = image.stretch_y = true;
        image.size = {0, 0};
        image.color = colour;
    }
    // A green cube in the middle of the frame, over the backdrop, seen by a track camera.
    static void add_cube_over_backdrop(Scene& scene) {
        add_backdrop(scene);
        add_track_camera(scene, {0, 0, -10}, 0);
        add_cube(scene, {0, 0, 0}, {3, 3, 1}, pastel(60, 200, 90));
    }
    // A 400 x 400 reference-pixel image in the middle of the canvas: 200 x 200 pixels at
    // (170..370, 380..580) in the 540 x 960 window.
    static engine::Image& add_centre_image(Scene& scene, Color colour = paint_red, GameObject* parent = nullptr) {
        auto& image = scene.create("image", parent).add<engine::Image>();
        image.size = {400, 400};
        image.color = colour;
        return image;
    }
    static engine::Text& add_centre_text(Scene& scene, const std::string& content, engine::TextAlign align) {
        auto& text = scene.create("text").add<engine::Text>();
        // In the window this is 400 x 200 pixels around the middle: x 70..470, y 380..580. The
        // alignment, paging and clipping tests measure against those edges.
        text.size = {800, 400};
        text.text = content;
        text.font_size = 80;
        text.align = align;
        text.color = pastel(255, 255, 255);
        return text;
    }
    static GameObject& add_cube(Scene& scene, engine::Vec3 at, engine::Vec3 size, Color colour,
                                engine::Mesh mesh = engine::Mesh::Cube) {
        GameObject& cube = scene.create("cube");
        cube.set_position(at);
        auto& renderer = cube.add<engine::MeshRenderer>();
        renderer.mesh = mesh;
        renderer.size = size;
        renderer.own_material.color = colour;
        return cube;
    }

    static GlRig* rig;
};

GlRig* RenderBehaviour::rig = nullptr;

struct FillCase {
    const char* name;
    engine::FillMethod method;
    float amount;
    // Sample points in window pixels, all within the centre image: painted ones must show its red,
    // empty ones the backdrop behind it.
    std::vector<glm::ivec2> painted, empty;
};

TEST_F(RenderBehaviour, FillAmountsCutTheImage) {
    // The image covers x 170..370 and y 380..580. Half of it horizontally ends at x 270, so 220 is
    // red and 320 is not; half vertically starts at y 480. The radial fill begins in the top right
    // quarter and runs clockwise, so 0.75 leaves only the top left open.
    const FillCase cases[] = {
        {"horizontal from the left", engine::FillMethod::Horizontal, 0.5f, {{220, 480}}, {{320, 480}}},
        {"vertical from the bottom", engine::FillMethod::Vertical, 0.5f, {{270, 530}}, {{270, 430}}},
        {"radial quarter, top right",
         engine::FillMethod::Radial,
         0.25f,
         {{320, 430}},
         {{220, 430}, {320, 530}, {220, 530}}},
        {"radial three quarters",
         engine::FillMethod::Radial,
         0.75f,
         {{320, 430}, {320, 530}, {220, 530}},
         {{220, 430}}},
        {"none ignores the amount", engine::FillMethod::None, 0.1f, {{180, 390}, {360, 570}}, {}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        add_backdrop(scene);
        auto& image = add_centre_image(scene);
        image.fill_method = c.method;
        image.fill_amount = c.amount;
        const auto frame = rig->draw(scene);
        for (glm::ivec2 p : c.painted) EXPECT_TRUE(pixel_at(frame, p.x, p.y).near(paint_red)) << p.x << "," << p.y;
        for (glm::ivec2 p : c.empty) EXPECT_TRUE(pixel_at(frame, p.x, p.y).near(backdrop_blue)) << p.x << "," << p.y;
    }
}

TEST_F(RenderBehaviour, HiddenWidgetsDrawNothing) {
    const std::pair<const char*, std::function<void(engine::Image&)>> cases[] = {
        {"disabled", [](engine::Image& i) { i.set_enabled(false); }},
        {"object inactive", [](engine::Image& i) { i.object().set_active(false); }},
        {"parent inactive", [](engine::Image& i) { i.object().parent()->set_active(false); }},
        {"opacity group at 0", [](engine::Image& i) { i.object().parent()->add<engine::OpacityGroup>().alpha = 0; }},
        {"transparent colour", [](engine::Image& i) { i.color.a = 0; }},
        {"fill 0", [](engine::Image& i) { i.fill_method = engine::FillMethod::Vertical, i.fill_amount = 0; }},
        {"scaled to 0", [](engine::Image& i) { i.object().set_local_scale(engine::Vec3(0)); }},
    };
    for (const auto& [name, hide] : cases) {
        SCOPED_TRACE(name);
        Scene scene;
        add_backdrop(scene);
        // The image gets a parent because some cases switch off or fade the parent instead of the
        // image itself.
        auto& image = add_centre_image(scene, paint_red, &scene.create("holder"));
        // Drawn once before hiding, so an image that was not visible in the first place cannot
        // pass. The second draw uses the same scene, which also shows that the change takes effect
        // between frames.
        EXPECT_TRUE(pixel_at(rig->draw(scene), 270, 480).near(paint_red)) << "visible before";
        hide(image);
        EXPECT_TRUE(ink_box(rig->draw(scene)).empty());
    }
}

TEST_F(RenderBehaviour, OpacityGroupsMultiplyAlpha) {
    Scene scene;
    add_backdrop(scene, pastel(0, 0, 0));
    GameObject& outer = scene.create("outer");
    outer.add<engine::OpacityGroup>().alpha = 0.5f;
    GameObject& inner = scene.create("inner", &outer);
    inner.add<engine::OpacityGroup>().alpha = 0.5f;
    auto& image = add_centre_image(scene, pastel(255, 255, 255, 0.8f), &inner);
    (void)image;
    // Over black, the red channel is the final alpha times 255, here 51. If only one of the groups
    // counted, it would read 102.
    const Pixel p = pixel_at(rig->draw(scene), 270, 480);
    EXPECT_NEAR(p.r, 0.2 * 255, 3); // 0.8 x 0.5 x 0.5 of white over black
}

TEST_F(RenderBehaviour, BackdropsBehindTheWorldAndOverlayOnTop) {
    Scene scene;
    add_cube_over_backdrop(scene);
    auto frame = rig->draw(scene);
    const Pixel centre = pixel_at(frame, 270, 480);
    // Shading shifts the cube's colour, so the test asks which channel leads: the backdrop has
    // more blue than green, the cube the reverse.
    EXPECT_GT(centre.g, centre.b + 40) << "the cube covers the backdrop";
    EXPECT_TRUE(pixel_at(frame, 10, 10).near(backdrop_blue));

    add_centre_image(scene).size = {100, 100};
    frame = rig->draw(scene);
    EXPECT_TRUE(pixel_at(frame, 270, 480).near(paint_red)) << "screen widgets draw over the world";
}

// World +z is ahead, +x shows on the right, +y up; a positive pitch about +x looks down.
TEST_F(RenderBehaviour, CameraConvention) {
    const Color red = pastel(255, 0, 0), blue = pastel(0, 0, 255), green = pastel(0, 255, 0);
    Scene scene;
    add_backdrop(scene, pastel(0, 0, 0));
    GameObject& camera = add_track_camera(scene, {0, 0, 0}, 0);
    auto& red_cube = add_cube(scene, {3, 0, 12}, {1, 1, 1}, red);
    add_cube(scene, {-3, 0, 12}, {1, 1, 1}, blue);
    add_cube(scene, {0, 3, 12}, {1, 1, 1}, green);
    auto frame = rig->draw(scene);
    const Box right = colour_box(frame, pastel(255, 0, 0), 120);
    const Box left = colour_box(frame, pastel(0, 0, 255), 120);
    const Box up = colour_box(frame, pastel(0, 255, 0), 120);
    ASSERT_FALSE(right.empty() || left.empty() || up.empty());
    // With a 60 degree vertical field, 480 pixels stand for tan 30 degrees, so 3 units aside at
    // depth 12 is about 208 pixels. The cubes land near x 478, x 62 and y 272, well beyond these
    // limits.
    EXPECT_GT(right.centre_x(), 300);
    EXPECT_LT(left.centre_x(), 240);
    EXPECT_LT(up.centre_y(), 420);

    // Pitched down 30 degrees, the camera centres a point below its height.
    camera.set_rotation(glm::angleAxis(glm::radians(30.0f), engine::Vec3(1, 0, 0)));
    // 12 ahead and 12 x tan 30 degrees, about 6.93, below is exactly on the pitched line of sight,
    // so the cube must appear in the middle. A pitch of the wrong sign would move it off screen.
    red_cube.set_position({0, -12 * std::tan(glm::radians(30.0f)), 12});
    frame = rig->draw(scene);
    const Box ahead = colour_box(frame, pastel(255, 0, 0), 120);
    ASSERT_FALSE(ahead.empty());
    EXPECT_NEAR(ahead.centre_x(), 270, 3);
    EXPECT_NEAR(ahead.centre_y(), 480, 3);
}

TEST_F(RenderBehaviour, OneDrawCallPerMeshKindAndPass) {
    Scene scene;
    add_track_camera(scene);
    for (int i = 0; i < 30; ++i) {
        // Lanes run from -1 to 1 and rows from 0 to 9, so the 30 tiles do not overlap.
        const int lane = i % 3 - 1, row = i / 3;
        add_cube(scene, {float(lane) * 5, 0, float(row) * 10}, {4, 0.5f, 7}, paint_red, engine::Mesh::Tile);
    }
    for (int i = 0; i < 4; ++i) add_cube(scene, {float(i), 2, 5}, engine::Vec3(1), paint_red, engine::Mesh::Ball);
    // An alpha below one puts a ball in a separate pass, which costs its own draw call. The two
    // differ in alpha and still share that call, so colour has to travel with the instance.
    add_cube(scene, {0, 2, 8}, engine::Vec3(1), pastel(255, 255, 255, 0.5f), engine::Mesh::Ball);
    add_cube(scene, {1, 2, 8}, engine::Vec3(1), pastel(255, 255, 255, 0.3f), engine::Mesh::Ball);
    rig->draw(scene);
    EXPECT_EQ(rig->renderer->stats().mesh_instances, 36u);
    EXPECT_EQ(rig->renderer->stats().mesh_draw_calls, 3) << "tiles, opaque balls, see-through balls";
}

// Rows the camera has passed are left out before their vertices are shaded.
TEST_F(RenderBehaviour, LeavesOutOnlyWhatIsWhollyOffScreen) {
    Scene scene;
    add_backdrop(scene);
    add_track_camera(scene); // at z = -16, pitched down
    // Rows at z -60, -50 and -40 lie behind the camera at -16: nine tiles that must all be culled.
    for (int row = 0; row < 3; ++row)
        for (int lane = -1; lane <= 1; ++lane)
            add_cube(scene, {float(lane) * 5, -0.13f, -60.0f + float(row) * 10}, {4, 0.25f, 7}, paint_red,
                     engine::Mesh::Tile);
    add_cube(scene, {0, -0.13f, 10}, {4, 0.25f, 7}, paint_red, engine::Mesh::Tile);
    // The spikes are given a depth of 0.1, though their cones are deeper than that. As a second
    // mesh kind they also account for the second draw call.
    add_cube(scene, {0, 0.5f, 10}, {4, 1, 0.1f}, pastel(40, 230, 40), engine::Mesh::Spikes);
    const auto frame = rig->draw(scene);
    EXPECT_EQ(rig->renderer->stats().mesh_culled, 9u) << "the three rows behind the camera";
    EXPECT_EQ(rig->renderer->stats().mesh_instances, 2u);
    EXPECT_EQ(rig->renderer->stats().mesh_draw_calls, 2);
    EXPECT_FALSE(ink_box(frame).empty()) << "the tile ahead is drawn";
}

// Past the fog's end an opaque mesh is the fog's colour, the backdrop's: over a plain
// backdrop it is left out, over a band of another colour it is drawn as before.
TEST_F(RenderBehaviour, LeavesOutOpaqueMeshesWhollyInTheFogOverAPlainBackdrop) {
    for (const bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "a band of another colour behind" : "a plain backdrop");
        Scene scene;
        add_backdrop(scene);
        if (banded) {
            auto& band = scene.create("band", scene.find("backgrounds")).add<engine::Image>();
            // At 1080 x 1920 the band covers the whole canvas, so the far cubes all stand against
            // it.
            band.size = {1080, 1920};
            band.color = pastel(40, 200, 60);
        }
        GameObject& camera = scene.create("camera");
        camera.add<engine::Camera>();
        add_cube(scene, {0, -6, 30}, {4, 4, 4}, paint_red);                    // clear of the fog
        // This cube spans z 149 to 153. Its near face is not fully fogged yet, so it has to be
        // drawn even over the plain backdrop; only the opaque one at 158 to 162 may go.
        add_cube(scene, {0, 0, 151}, {4, 4, 4}, paint_red);                    // reaching into the fog's end
        add_cube(scene, {0, 6, 160}, {4, 4, 4}, paint_red);                    // wholly past it
        add_cube(scene, {0, -6, 160}, {4, 4, 4}, pastel(255, 255, 255, 0.5f)); // see-through, past it
        const auto frame = rig->draw(scene);
        const gl::RenderStats& stats = rig->renderer->stats();
        // Of four cubes, one is left out and three are drawn over the plain backdrop; over the
        // band all four are drawn. The see-through cube is kept in both cases.
        EXPECT_EQ(stats.mesh_fogged, banded ? 0u : 1u);
        EXPECT_EQ(stats.mesh_instances, banded ? 4u : 3u);
        if (banded) {
            // The far cube sits 6 up and 158 away at its near face, about 31 pixels above the
            // middle, so row 449 falls on it. There it shows the fog's blue against the green
            // band.
            EXPECT_TRUE(pixel_at(frame, 270, 449).near(backdrop_blue, 2)) << "the far cube, in the fog colour";
        }
    }
}

// The game's four background bands are cleared to the frame's colour already: a clear of the
// same colour on the untouched target is left out, anything after it is drawn as before.
TEST_F(RenderBehaviour, SkipsClearsToTheColourTheFrameHolds) {
    const Color green = pastel(40, 200, 60);
    Scene scene;
    GameObject& bands = scene.create("backgrounds");
    auto band = [&](float y, Color colour) {
        auto& image = scene.create("band", &bands).add<engine::Image>();
        image.anchor = {0.5f, 0};
        image.pivot = {0.5f, 0};
        image.offset = {0, y};
        image.size = {1080, 480};
        image.color = colour;
    };
    // In window rows the bands cover 0..240, 240..480, 480..720 and 720..960. The first two repeat
    // the colour the frame was cleared to and are skipped.
    band(0, backdrop_blue);
    band(480, backdrop_blue);
    band(960, green);
    band(1440, backdrop_blue);
    const auto frame = rig->draw(scene);
    const gl::RenderStats& stats = rig->renderer->stats();
    EXPECT_EQ(stats.widget_clears_skipped, 2);
    EXPECT_EQ(stats.widget_clears, 2) << "the green band and the blue one drawn over the cleared frame after it";
    // Opaque plain rectangles are cleared, so none of the bands reaches the widget shader.
    EXPECT_EQ(stats.widget_draw_calls, 0);
    for (int y : {10, 350, 530, 700, 950})
        EXPECT_TRUE(pixel_at(frame, 270, y).near(y >= 480 && y < 720 ? green : backdrop_blue, 2)) << "row " << y;
}

TEST_F(RenderBehaviour, FramesStayOpaqueUnderBlending) {
    Scene scene;
    add_hud(scene, "dot.png");
    add_track_camera(scene);
    add_track(scene, 3);
    add_ball(scene, {0, 1, 4}).get<engine::MeshRenderer>()->own_material.color.a = 0.3f;
    scene.create("burst").add<engine::BurstEffect>().color.a = 0.5f;
    scene.frame(0.1);
    const auto frame = rig->draw(scene);
    std::size_t see_through = 0;
    // Starts at byte 3 to visit each pixel's alpha. Ordinary blending applied to alpha as well
    // would lower it: 0.3 over an opaque pixel gives 0.3 x 0.3 + 0.7 = 0.79, or 201 instead of
    // 255, and a window or capture could then show through.
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) see_through += frame.pixels[i] != 255 ? 1 : 0;
    EXPECT_EQ(see_through, 0u);
}

TEST_F(RenderBehaviour, TextAlignsInItsRect) {
    // The text's rect spans x 70..470 in the window, centred at y 480.
    struct Case {
        engine::TextAlign align;
        const char* name;
    };
    for (const Case& c : {Case{engine::TextAlign::Left, "left"}, Case{engine::TextAlign::Center, "centre"},
                          Case{engine::TextAlign::Right, "right"}}) {
        SCOPED_TRACE(c.name);
        Scene scene;
        add_backdrop(scene);
        add_centre_text(scene, "Vorla", c.align);
        // Ink does not start exactly at the rect's edge, as glyphs carry some space at their
        // sides, hence the few pixels of tolerance below.
        const Box ink = ink_box(rig->draw(scene));
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR(ink.centre_y(), 480, 8);
        if (c.align == engine::TextAlign::Left) {
            EXPECT_NEAR(ink.min_x, 70, 6);
        } else if (c.align == engine::TextAlign::Center) {
            EXPECT_NEAR(ink.centre_x(), 270, 4);
        } else {
            EXPECT_NEAR(ink.max_x, 470, 6);
        }
    }
}

TEST_F(RenderBehaviour, NewlinesStackLinesAroundTheMiddle) {
    Scene scene;
    add_backdrop(scene);
    auto& text = add_centre_text(scene, "Vorla", engine::TextAlign::Center);
    const Box one = ink_box(rig->draw(scene));
    text.text = "Vorla\nVorla\nVorla";
    const Box three = ink_box(rig->draw(scene));
    ASSERT_FALSE(one.empty() || three.empty());
    // Three lines measure two line steps plus one glyph height. The block stays centred as it
    // grows, and its width is unchanged because the lines are identical.
    EXPECT_GT(three.height(), 2.5 * one.height());
    EXPECT_NEAR(three.centre_y(), 480, 8);
    EXPECT_EQ(three.width(), one.width());
}

// A widget's drawn rect composes the scale of every widget object above it about each one's
// pivot, as a scene graph does: a card that pops in takes its contents with it, and a meter
// frame that pulses grows its bar.
TEST_F(RenderBehaviour, ParentScalesComposeDownTheTree) {
    struct Case {
        const char* name;
        float outer, inner, own;
        Vec2 inner_offset; // of the inner frame from the outer's pivot, reference pixels
        float width;       // drawn, window pixels (the image is 400 reference = 200 window)
        float centre_x;
    };
    // Widths are 200 times the product of the scales: 2 x 0.5 x 1.5 gives 300. In the last case
    // the offset of 200 canvas units is halved by the outer scale to 100, which is 50 window
    // pixels, so the centre moves from 270 to 320.
    const Case cases[] = {
        {"no scales", 1, 1, 1, {0, 0}, 200, 270},
        {"a pulsing meter frame", 1, 1.3f, 1, {0, 0}, 260, 270},
        {"a card half popped in", 0.5f, 1, 1, {0, 0}, 100, 270},
        {"two levels multiply", 2, 0.5f, 1.5f, {0, 0}, 300, 270},
        {"offsets scale with the parent", 0.5f, 1, 1, {200, 0}, 100, 270 + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        add_backdrop(scene);
        GameObject& outer = scene.create("outer");
        // Neither outer nor inner draws anything; they are plain widgets whose scale and pivot the
        // image must still pick up.
        outer.add<engine::Widget>().size = {800, 800};
        outer.set_local_scale({c.outer, c.outer, 1});
        GameObject& inner = scene.create("inner", &outer);
        auto& frame = inner.add<engine::Widget>();
        frame.size = {400, 400};
        frame.offset = c.inner_offset;
        inner.set_local_scale({c.inner, c.inner, 1});
        auto& image = add_centre_image(scene, paint_red, &inner);
        image.object().set_local_scale({c.own, c.own, 1});
        const Box box = colour_box(rig->draw(scene), paint_red, 12);
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.width(), c.width, 2);
        EXPECT_NEAR(box.height(), c.width, 2);
        EXPECT_NEAR(box.centre_x(), c.centre_x, 1.5);
        EXPECT_NEAR(box.centre_y(), 480, 1.5);
    }
}

TEST_F(RenderBehaviour, TextUnderAScaledParentScalesItsGlyphs) {
    Box boxes[2];
    for (int i = 0; i < 2; ++i) {
        Scene scene;
        add_backdrop(scene);
        GameObject& card = scene.create("card");
        card.add<engine::Widget>().size = {800, 400};
        card.set_local_scale(i == 0 ? engine::Vec3(1) : engine::Vec3(0.5f, 0.5f, 1));
        auto& text = add_centre_text(scene, "Vorla", engine::TextAlign::Center);
        text.object().set_parent(&card);
        // Set after the text is reparented, so its own scale is 1 whatever reparenting did to it,
        // and the halving can only come from the card.
        text.object().set_local_scale(engine::Vec3(1));
        boxes[i] = ink_box(rig->draw(scene));
    }
    const Box& full = boxes[0];
    const Box& half = boxes[1];
    ASSERT_FALSE(full.empty() || half.empty());
    EXPECT_NEAR(half.width(), full.width() / 2.0, 3);
    EXPECT_NEAR(half.height(), full.height() / 2.0, 3);
    EXPECT_NEAR(half.centre_x(), full.centre_x(), 2);
}

// A list that pages: only its window of lines draws, stacked from the top of its rect.
TEST_F(RenderBehaviour, TextShowsItsPageOfLinesFromTheTop) {
    Scene scene;
    add_backdrop(scene);
    auto& text = add_centre_text(scene, "A\nB\nC\nD\nE", engine::TextAlign::Center);
    text.align_top = true;
    const Box all = ink_box(rig->draw(scene));
    text.max_lines = 2;
    // Two of five lines, A and B, counted from a first line of 0.
    const Box first = ink_box(rig->draw(scene));
    text.first_line = 4;
    const Box last = ink_box(rig->draw(scene));
    text.first_line = 9;
    const Box beyond = ink_box(rig->draw(scene));
    ASSERT_FALSE(all.empty() || first.empty() || last.empty());
    // The rect's top is at y 380 in the window.
    EXPECT_NEAR(all.min_y, 380, 12);
    EXPECT_NEAR(first.min_y, all.min_y, 1) << "the page starts at the top";
    EXPECT_LT(first.height(), all.height() / 2);
    EXPECT_NEAR(last.min_y, all.min_y, 1) << "the last page holds one line, still at the top";
    EXPECT_LT(last.height(), first.height() / 1.5);
    EXPECT_TRUE(beyond.empty());
}

// In a window wider than 9:16 the backdrop and a dim layer cover the bars beside the canvas
// too, while a widget inside the canvas keeps its place.
TEST_F(RenderBehaviour, EdgeLayersCoverTheBarsOfAWideWindow) {
    Scene scene;
    add_backdrop(scene);
    auto& dim = scene.create("dim").add<engine::Image>();
    dim.stretch_x = dim.stretch_y = true;
    dim.size = {0, 0};
    dim.color = {0, 0, 0, 0.5f};
    add_centre_image(scene);
    const glm::ivec2 wide{960, 540};
    const gl::RgbaImage frame = rig->draw(scene, wide);
    const Color dimmed{backdrop_blue.r * 0.5f, backdrop_blue.g * 0.5f, backdrop_blue.b * 0.5f, 1};
    // The canvas covers about x 328 to 632 of this window. The first two points lie in the bars on
    // either side, the third inside the canvas near its top, and all must show the backdrop at
    // half brightness.
    for (glm::ivec2 p : {glm::ivec2{2, 2}, glm::ivec2{957, 537}, glm::ivec2{480, 5}})
        EXPECT_TRUE(pixel_at(frame, p.x, p.y).near(dimmed, 8)) << p.x << "," << p.y;
    // The canvas is 304 x 540 in the middle; the 400-pixel image is 112 pixels wide there.
    const Box red = colour_box(frame, paint_red, 10);
    EXPECT_NEAR(red.width(), 112.5, 2);
    EXPECT_NEAR(red.centre_x(), 480, 1.5);
}

// A clipped line wider than its rect is cut at the rect's right edge; shorter lines and
// unclipped text are left alone.
TEST_F(RenderBehaviour, ClippedTextIsCutAtTheRectsEdge) {
    Scene scene;
    add_backdrop(scene);
    auto& text = add_centre_text(scene, "Vorla Vorla Vorla Vorla Vorla", engine::TextAlign::Left);
    const Box overflowing = ink_box(rig->draw(scene));
    text.clip = true;
    const Box cut = ink_box(rig->draw(scene));
    // Clipping is still on here. A line that fits must come out as wide as it does unclipped,
    // which the next draw measures.
    text.text = "Vorla";
    const Box short_line = ink_box(rig->draw(scene));
    text.clip = false;
    const Box short_unclipped = ink_box(rig->draw(scene));
    // The rect spans x 70..470 in the window.
    EXPECT_GT(overflowing.max_x, 480);
    EXPECT_NEAR(cut.min_x, 70, 6);
    EXPECT_LE(cut.max_x, 470);
    // A line that was scaled to fit or dropped word by word could also stay within 470; ink close
    // to the edge and an unchanged height rule that out.
    EXPECT_GT(cut.max_x, 440) << "cut at the edge, not shrunk";
    EXPECT_EQ(cut.height(), overflowing.height());
    EXPECT_EQ(short_line.width(), short_unclipped.width());
}

TEST_F(RenderBehaviour, SpritesAreTintedAndBadOnesFallBackToRectangles) {
    Scene scene;
    add_backdrop(scene);
    auto& image = add_centre_image(scene);
    image.sprite = "dot.png";
    auto frame = rig->draw(scene);
    EXPECT_TRUE(pixel_at(frame, 270, 480).near(paint_red)) << "the disc's middle";
    // Two pixels inside the image's corner: clear when the disc is drawn, red when a plain
    // rectangle takes its place, so this point tells the sprite from the fallback.
    EXPECT_TRUE(pixel_at(frame, 172, 382).near(backdrop_blue)) << "the disc's clear corner";

    // The first name is acceptable but has no file. The other two would leave the sprite folder,
    // by a parent step and by an absolute path, and are refused by name.
    for (const char* bad : {"missing.png", "../fonts/DejaVuSans.ttf", "/etc/passwd"}) {
        SCOPED_TRACE(bad);
        image.sprite = bad;
        // Each bad name is drawn twice, yet the counts below stay at one line per name: a failure
        // is logged once, not at every frame.
        rig->draw(scene);
        frame = rig->draw(scene);
        EXPECT_TRUE(pixel_at(frame, 172, 382).near(paint_red)) << "a plain rectangle";
    }
    EXPECT_EQ(rig->log.count("Sprite not loaded"), 1u);
    EXPECT_EQ(rig->log.count("Sprite name refused"), 2u);
}

TEST_F(RenderBehaviour, WithoutFontsTheRestStillDraws) {
    const auto empty_assets = std::filesystem::path(VORLA_FRAMES_DIR) / "no-assets";
    std::filesystem::create_directories(empty_assets);
    RecordingLog log;
    // The log is declared before the renderer that is given its address, so it is destroyed after
    // it.
    gl::Renderer renderer(empty_assets, &log);
    ASSERT_TRUE(renderer.ok());
    Scene scene;
    add_backdrop(scene);
    add_centre_text(scene, "Vorla", engine::TextAlign::Center);
    add_centre_image(scene).size = {40, 40};
    // Two frames, so that a missing font reported at each draw would raise the count above one.
    for (int i = 0; i < 2; ++i) renderer.draw(scene, rig->window->drawable_size());
    const auto frame = read_window_frame(*rig->window);
    rig->window->swap();
    const Box ink = ink_box(frame);
    // 40 canvas units are 20 window pixels; visible text would widen the box.
    EXPECT_EQ(ink.width(), 20) << "only the small image";
    EXPECT_EQ(log.count("Text disabled"), 1u);
}

TEST_F(RenderBehaviour, WorldWidgetsFaceTheCameraAndStandOnTheirPivot) {
    Scene scene;
    add_backdrop(scene);
    GameObject& camera = add_track_camera(scene, {0, 0, 0}, 0);
    GameObject& marker = scene.create("marker");
    marker.set_position({0, 0, 10});
    auto& image = marker.add<engine::Image>();
    image.world_space = true;
    image.size = {2, 2};
    // y runs downwards, so 1 is the bottom edge. With the marker level with the camera, that edge
    // belongs on the middle row, 480, and the image stands above it.
    image.pivot = {0.5f, 1};
    image.color = paint_red;
    const Box front = colour_box(rig->draw(scene), paint_red, 8);
    ASSERT_FALSE(front.empty());
    EXPECT_NEAR(front.max_y, 480, 2) << "the pivot at the bottom sits on the object";

    // From the side (looking along +x) the quad still faces the camera.
    camera.set_position({-10, 0, 10});
    // The camera is again 10 units from the marker, so the image must keep its size. One that did
    // not turn with the camera would be seen edge-on and almost vanish.
    camera.set_rotation(glm::angleAxis(glm::radians(90.0f), engine::Vec3(0, 1, 0)));
    const Box side = colour_box(rig->draw(scene), paint_red, 8);
    ASSERT_FALSE(side.empty());
    EXPECT_NEAR(side.width(), front.width(), 2);
    EXPECT_NEAR(side.height(), front.height(), 2);
}

// A meter half sunk into its own tile's top still shows whole; an object well in front of
// it still hides it.
TEST_F(RenderBehaviour, WorldWidgetsOnTheirTileAreNotCutByIt) {
    Scene scene;
    add_backdrop(scene);
    add_track_camera(scene, {0, 6, -10}, 26);
    GameObject& meter = scene.create("meter");
    // The tile added later has its top at y 0, and the meter is 0.6 high around 0.05, so its lower
    // part is below that surface and a plain depth test would cut it.
    meter.set_position({0, 0.05f, 2});
    auto& image = meter.add<engine::Image>();
    image.world_space = true;
    image.size = {3, 0.6f};
    image.color = paint_red;
    // Measured without a tile first, as the height the meter must keep once the tile is there.
    const Box alone = colour_box(rig->draw(scene), paint_red, 8);
    add_cube(scene, {0, -0.3f, 5}, {4, 0.6f, 8}, pastel(240, 240, 240), engine::Mesh::Tile);
    const Box on_tile = colour_box(rig->draw(scene), paint_red, 8);
    ASSERT_FALSE(alone.empty() || on_tile.empty());
    EXPECT_EQ(on_tile.height(), alone.height());
    // This cube spans z -2.2 to 0.8, more than a unit in front of the meter at z 2, and covers the
    // line of sight to it. Whatever leeway keeps the meter clear of its own tile must not reach
    // that far.
    add_cube(scene, {0, 1.4f, -0.7f}, engine::Vec3(3), pastel(240, 240, 240));
    EXPECT_TRUE(colour_box(rig->draw(scene), paint_red, 8).empty());
}

// The meter of a far tile fades in the fog with its tile: beyond the fog's end nothing of
// the row shows, not even the meter as a dash over the sky.
TEST_F(RenderBehaviour, WorldWidgetsFadeInTheFogWithTheirTile) {
    // The distances below are worked out from the default style, so the cases move along with its
    // fog range.
    const gl::RenderStyle style;
    struct Case {
        const char* name;
        float distance;
        bool shows;
    };
    for (const Case& c : {Case{"near", 20, true}, Case{"in the fog", (style.fog_start + style.fog_end) / 2, true},
                          Case{"past the fog", style.fog_end + 20, false}}) {
        SCOPED_TRACE(c.name);
        Scene scene;
        add_backdrop(scene);
        add_track_camera(scene, {0, 6, -10}, 6);
        add_cube(scene, {0, -0.3f, c.distance - 10}, {4, 0.6f, 8}, pastel(240, 240, 240), engine::Mesh::Tile);
        GameObject& meter = scene.create("meter");
        // The camera stands at z -10, which puts the tile's centre c.distance ahead of it and the
        // meter 3 units nearer. In the last case the meter is still about 17 past the fog's end.
        meter.set_position({0, 0.05f, c.distance - 13});
        auto& image = meter.add<engine::Image>();
        image.world_space = true;
        image.size = {3, 0.6f};
        image.color = paint_red;
        const gl::RgbaImage frame = rig->draw(scene);
        EXPECT_EQ(!ink_box(frame).empty(), c.shows) << "anything but the backdrop";
        const bool full_red = !colour_box(frame, paint_red, 8).empty();
        // Halfway through the fog the meter shows but is no longer pure red, so full colour is
        // expected only before the fog starts.
        EXPECT_EQ(full_red, c.distance < style.fog_start) << "the meter in its full colour";
    }
}

// A tile reaching from under the camera far ahead: its near part fades out in a dither
// between 0.6 of the camera's near fade and the near fade itself, and the rest is drawn as
// it is with no fade at all.
TEST_F(RenderBehaviour, MeshesNearerThanTheNearFadeFadeOut) {
    constexpr float near_fade = 10, height = 3, pitch = 30;
    Scene scene;
    add_backdrop(scene);
    auto& camera = *add_track_camera(scene, {0, height, 0}, pitch).get<engine::Camera>();
    add_cube(scene, {0, -0.25f, 15}, {4, 0.5f, 30}, paint_red, engine::Mesh::Tile);
    camera.near_fade = 0;
    // The same scene is drawn with the fade off and then on, so any difference between the two
    // frames is the fade's doing.
    const gl::RgbaImage whole = rig->draw(scene);
    camera.near_fade = near_fade;
    const gl::RgbaImage faded = rig->draw(scene);

    // The eye distance of the tile's top seen at the middle of frame row `y` (top first), from
    // the camera's 60 degree vertical field; 0 above the horizon.
    const auto distance_at_row = [&](int y) {
        // a is the slope of the row's ray against the view axis, from about +0.577 at the top row
        // to -0.577 at the bottom.
        const float a = (1 - 2 * (float(y) + 0.5f) / float(whole.size.y)) * std::tan(glm::radians(30.0f));
        // How far the ray drops per unit along the view axis. At the middle row a is nearly 0 and
        // the drop is sin 30 degrees, 0.5, so the ray meets the tile 3 / 0.5 = 6 units out; the
        // square root turns depth along the axis into distance along the ray.
        const float down = std::sin(glm::radians(pitch)) - a * std::cos(glm::radians(pitch));
        return down > 0 ? height / down * std::sqrt(1 + a * a) : 0.0f;
    };
    struct Band {
        int tile = 0, kept = 0, gone = 0;
    };
    // The fade runs from 6 to 10. Bands keep 0.3 away from both ends, and rows in between are not
    // judged, so small errors in the computed distance do not matter.
    Band gone_band, dither_band, kept_band; // eye distances < 5.7, 6.3..9.7, > 10.3
    for (int y = 0; y < whole.size.y; ++y) {
        const float d = distance_at_row(y);
        Band* band = d > 10.3f              ? &kept_band
                     : d > 6.3f && d < 9.7f ? &dither_band
                     : d > 0 && d < 5.7f    ? &gone_band
                                            : nullptr;
        if (!band) continue;
        // The distance ignores sideways offset, so only the 40 middle columns are used, where that
        // offset hardly lengthens the ray.
        for (int x = 250; x < 290; ++x) {
            const Pixel before = pixel_at(whole, x, y), after = pixel_at(faded, x, y);
            if (before.near(backdrop_blue, 12)) continue; // past the tile's far end
            ++band->tile;
            const bool same = std::abs(before.r - after.r) <= 8 && std::abs(before.g - after.g) <= 8 &&
                              std::abs(before.b - after.b) <= 8;
            band->kept += same ? 1 : 0;
            band->gone += after.near(backdrop_blue, 12) ? 1 : 0;
        }
    }
    // An empty band would satisfy the equalities below without showing anything, so each must
    // first hold enough tile pixels.
    ASSERT_GT(gone_band.tile, 1000);
    ASSERT_GT(dither_band.tile, 1000);
    ASSERT_GT(kept_band.tile, 1000);
    EXPECT_EQ(gone_band.gone, gone_band.tile) << "nearer than 0.6 of the fade: none of the tile";
    EXPECT_EQ(kept_band.kept, kept_band.tile) << "beyond the fade: the tile as it is without one";
    EXPECT_GT(dither_band.gone, dither_band.tile / 10) << "in the fade: some of the tile is left out";
    EXPECT_GT(dither_band.kept, dither_band.tile / 10) << "in the fade: some of it still shows";
    // Each pixel is either the unfaded tile or the backdrop. A blend would produce colours that
    // are neither, and the sum would fall short.
    EXPECT_EQ(dither_band.gone + dither_band.kept, dither_band.tile) << "a dither, not a blend";
}

TEST_F(RenderBehaviour, TrailsOfGoneObjectsAreForgotten) {
    Scene scene;
    add_track_camera(scene);
    GameObject& ball = add_ball(scene, {0, 1, 0});
    ball.add<engine::TrailEffect>();
    GameObject& other = add_ball(scene, {5, 1, 0});
    other.add<engine::TrailEffect>();
    for (int i = 0; i < 3; ++i) {
        // The ball moves one unit per frame so that its trail has distinct points; the other stays
        // put and is remembered all the same.
        ball.set_position({0, 1, float(i)});
        scene.frame(1.0 / 60);
        rig->draw(scene);
    }
    EXPECT_EQ(rig->renderer->remembered_trails(), 2u);
    // Being inactive is enough: the object still exists, but its trail is dropped at the next
    // draw.
    other.set_active(false);
    rig->draw(scene);
    EXPECT_EQ(rig->renderer->remembered_trails(), 1u);
    scene.destroy(ball);
    // The scene runs a frame between destroy() and the draw, so the renderer meets a scene without
    // the ball.
    scene.frame(1.0 / 60);
    rig->draw(scene);
    EXPECT_EQ(rig->renderer->remembered_trails(), 0u);
}

TEST_F(RenderBehaviour, TextCacheForgetsStringsNoLongerShown) {
    Scene scene;
    auto& text = add_centre_text(scene, "0", engine::TextAlign::Center);
    for (int i = 0; i < 300; ++i) {
        text.text = std::to_string(i);
        // Draws straight through the renderer, since no pixels are needed. Each of the 300 frames
        // shows a new string, so a cache that dropped nothing would end with 300 entries.
        rig->renderer->draw(scene, rig->window->drawable_size());
    }
    EXPECT_LE(rig->renderer->cached_texts(), 122u);
}

// The 3D view at a share of the resolution: it still fills the frame, widgets over it keep
// every pixel (text stays sharp), the frame stays opaque, and scale 1 is the full frame.
TEST_F(RenderBehaviour, AScaledViewFillsTheFrameAndLeavesTheWidgetsOverItSharp) {
    Scene scene;
    add_cube_over_backdrop(scene);
    add_centre_text(scene, "Vorla", engine::TextAlign::Center).font_size = 40;
    const auto full = rig->draw(scene);

    struct Case {
        double scale;
        glm::ivec2 view;
    };
    // 0.3 of 540 x 960 is 162 x 288. The last case asks for 0.1 but is held at 0.25, which gives
    // 135 x 240.
    for (const Case& c : {Case{0.5, {270, 480}}, Case{0.3, {162, 288}}, Case{0.1, {135, 240}}}) {
        SCOPED_TRACE(c.scale);
        rig->renderer->set_view_scale(c.scale);
        const auto scaled = rig->draw(scene);
        EXPECT_EQ(rig->renderer->stats().view_size, c.view) << "0.25 at least";
        EXPECT_EQ(scaled.size, full.size);
        EXPECT_TRUE(pixel_at(scaled, 10, 10).near(backdrop_blue)) << "the backdrop reaches the corners";
        EXPECT_TRUE(pixel_at(scaled, 529, 949).near(backdrop_blue));
        // This point is on the cube but clear of the text. Only green's lead over blue is checked,
        // as scaling up may alter the exact colour.
        EXPECT_GT(pixel_at(scaled, 200, 420).g, pixel_at(scaled, 200, 420).b + 40) << "the cube where it was";
        // The text's pixels are the full frame's: drawn after the view, at full resolution.
        int differing = 0, ink = 0;
        for (int y = 455; y < 505; ++y)
            for (int x = 200; x < 340; ++x) {
                const Pixel a = pixel_at(full, x, y), b = pixel_at(scaled, x, y);
                // Only pixels that are fully white in the full frame are compared. Glyph edges
                // blend with the view beneath, which does differ when scaled.
                if (a.near(pastel(255, 255, 255), 8)) {
                    ++ink;
                    const bool same = std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
                    differing += same ? 0 : 1;
                }
            }
        EXPECT_GT(ink, 50); // the text is there to compare
        EXPECT_EQ(differing, 0);
        std::size_t see_through = 0;
        for (std::size_t i = 3; i < scaled.pixels.size(); i += 4) see_through += scaled.pixels[i] != 255 ? 1 : 0;
        EXPECT_EQ(see_through, 0u);
    }
    // Puts the shared renderer back to full size for the tests that follow, and checks that
    // nothing of the scaled views remains: the frame must equal the first one byte for byte.
    rig->renderer->set_view_scale(1);
    EXPECT_EQ(rig->draw(scene).pixels, full.pixels);
    EXPECT_EQ(rig->renderer->stats().view_size, glm::ivec2(540, 960));
}

} // namespace
} // namespace vorla::test
