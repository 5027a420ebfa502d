// The house advert in the window: it covers the game, keeps touches from it and closes
// only through its control, once the delay has passed.
#include "backend/gl/advert_layout.h"
#include "backend/gl/readback.h"
#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/overlay_event_pump.h"
#include "backend/sdl/sdl_input.h"
#include "engine/scene.h"
#include "support/gl_rig.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>

namespace vorla::test {
namespace {

using engine::Vec2;

// Counts whatever gets past the overlay. A count that stays at zero means the game saw nothing.
struct RecordingSurface : engine::PointerHandler {
    int downs = 0;
    int drags = 0;
    void on_pointer_down() override { ++downs; }
    void on_drag(Vec2) override { ++drags; }
};

// Four by two pixels: the left half red, the right half blue.
std::shared_ptr<const platform::AdvertCreative> red_blue_creative() {
    auto creative = std::make_shared<platform::AdvertCreative>();
    creative->name = "red-blue";
    creative->width = 4;
    creative->height = 2;
    // Rows follow one another with four bytes a pixel, red first and alpha last: 2 x 4 x 4 = 32
    // bytes in all.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            creative->rgba.insert(creative->rgba.end(),
                                  {std::uint8_t(x < 2 ? 255 : 0), 0, std::uint8_t(x < 2 ? 0 : 255), 255});
    return creative;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    // Equality and the stream operator let EXPECT_EQ compare colours and print both when they
    // differ. Alpha takes no part.
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
        return out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
    }
};

// Cuts the point down to a whole pixel and finds it row by row. In a 108-pixel-wide image {20, 96}
// is pixel 96 x 108 + 20 = 10388, at byte 41552. The point must lie inside the image, as the index
// is not checked.
Rgb at(const gl::RgbaImage& image, Vec2 point) {
    const std::size_t i = (std::size_t(point.y) * std::size_t(image.size.x) + std::size_t(point.x)) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

enum class Pointer { Mouse, Finger };

// Sends real SDL events through the same pump for the overlay, the input and the scene, so a test
// sees who ends up with each touch. The window is shared by the whole suite, while the scene, the
// input and the overlay are new for each test. Tests written with TEST_P run once with the mouse
// and once with a finger.
class AdvertOverlayTest : public ::testing::TestWithParam<Pointer> {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // The suite owns the raw pointer from here until TearDownTestSuite deletes it. If opening
        // fails it stays null and SetUp skips each test.
        window = open_offscreen_window({108, 192}, error).release();
        if (!window) FAIL() << error;
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }
    void SetUp() override {
        if (!window) GTEST_SKIP();
        // SDL's queue belongs to the process, not to the fixture. Events left from opening the
        // window or from an earlier test would otherwise be handled in this one.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Every point hits the surface, so a touch the overlay lets through is counted wherever it
        // lands.
        scene.set_pointer_hit_test([this](Vec2) { return &surface; });
    }
    // The overlay goes while the window and the whole fixture still exist; the callback given to
    // it in show() captures this.
    void TearDown() override { overlay.reset(); }

    void show() {
        overlay->present(red_blue_creative(), [this] { ++closes; });
    }
    // The size must match that of red_blue_creative(), or the presses would aim at a control laid
    // out for another picture.
    Vec2 close_point() const { return gl::AdvertLayout::of(window->drawable_size(), {4, 2}).close_centre; }
    // A whole press at a drawable point: down, a move, up; each pumped like the window loop.
    void press(Vec2 point, Pointer pointer, SDL_FingerID id = 1) {
        // Fingers are given as fractions of the window, the mouse in points. The middle {54, 96}
        // of a 108 x 192 window becomes {0.5, 0.5} for a finger and stays as it is for the mouse.
        const Vec2 fraction = point / Vec2(window->drawable_size());
        if (pointer == Pointer::Mouse) {
            pump(mouse(SDL_MOUSEBUTTONDOWN, point));
            pump(mouse_motion());
            pump(mouse(SDL_MOUSEBUTTONUP, point));
        } else {
            pump(finger(SDL_FINGERDOWN, id, fraction));
            pump(finger(SDL_FINGERMOTION, id, fraction));
            pump(finger(SDL_FINGERUP, id, fraction));
        }
    }
    // Each event is handled before the next is pushed. When a down closes the advert, the move and
    // the up that belong to it therefore arrive with the advert already gone.
    void pump(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        ASSERT_TRUE(sdl::pump_events(*window, input, *overlay, scene));
    }
    static SDL_Event mouse(Uint32 type, Vec2 point) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(point.x);
        e.button.y = int(point.y);
        return e;
    }
    // The left button is marked as held and the move is not zero, so the game would count it as a
    // drag if it had the pointer.
    static SDL_Event mouse_motion() {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = 12;
        e.motion.state = SDL_BUTTON_LMASK;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, Vec2 fraction) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = fraction.x;
        e.tfinger.y = fraction.y;
        // Only a move carries a distance; a down and an up have none.
        e.tfinger.dx = type == SDL_FINGERMOTION ? 0.1f : 0;
        return e;
    }
    static inline sdl::Window* window = nullptr;
    engine::Scene scene;
    RecordingSurface surface;
    sdl::Input input;
    // The close control is due 2 s after an advert is presented. Time passes only through tick(),
    // so the tests need not wait.
    std::unique_ptr<sdl::AdvertOverlay> overlay = std::make_unique<sdl::AdvertOverlay>(2.0);
    int closes = 0;
};

TEST_P(AdvertOverlayTest, TouchesDoNotReachTheGameWhileItShows) {
    show();
    press({54, 96}, GetParam());
    // The delay has not passed, so a press where the control will be must neither close the advert
    // nor fall through to the game.
    press(close_point(), GetParam());
    EXPECT_EQ(surface.downs, 0);
    EXPECT_EQ(surface.drags, 0);
    EXPECT_TRUE(overlay->showing()) << "the control is not there yet";

    // Exactly the delay is enough to bring the control out.
    overlay->tick(2.0);
    press(close_point(), GetParam());
    EXPECT_FALSE(overlay->showing());
    EXPECT_EQ(surface.downs, 0) << "nor does the press that closed it";
    EXPECT_EQ(surface.drags, 0);
    // A new finger id makes this a fresh touch, apart from the press that closed the advert.
    press({54, 96}, GetParam(), 2);
    EXPECT_EQ(surface.downs, 1) << "once it is closed the game has its touches back";
}

TEST_P(AdvertOverlayTest, ClosesOnlyThroughItsControlAfterTheDelayAndSaysSoOnce) {
    show();
    // 1.9 s falls just short of the 2 s delay. The 0.1 s added below completes it, which shows
    // that ticks add up.
    overlay->tick(1.9);
    EXPECT_FALSE(overlay->close_visible());
    press(close_point(), GetParam());
    EXPECT_TRUE(overlay->showing());
    overlay->tick(0.1);
    EXPECT_TRUE(overlay->close_visible());
    press({20, 170}, GetParam());
    EXPECT_TRUE(overlay->showing()) << "a press beside the control";
    EXPECT_EQ(closes, 0);
    press(close_point(), GetParam());
    EXPECT_FALSE(overlay->showing());
    EXPECT_EQ(closes, 1);
    // The advert is gone by now. Neither another press at the same place nor more time may run the
    // callback a second time.
    press(close_point(), GetParam(), 3);
    overlay->tick(5);
    EXPECT_EQ(closes, 1);
}

// The names returned here end the test names, so a failure tells at once which pointer it was.
INSTANTIATE_TEST_SUITE_P(Pointers, AdvertOverlayTest, ::testing::Values(Pointer::Mouse, Pointer::Finger),
                         [](const auto& info) { return info.param == Pointer::Mouse ? "Mouse" : "Finger"; });

// A finger on the game when the advert opens steers no more, and letting go of it frees
// the game for the next finger after the advert.
TEST_F(AdvertOverlayTest, AFingerAlreadyDownStopsSteeringAndIsLetGo) {
    // The finger goes down before the advert is shown, so the game holds it as its steering
    // finger.
    pump(finger(SDL_FINGERDOWN, 7, {0.5f, 0.5f}));
    ASSERT_EQ(surface.downs, 1);
    show();
    pump(finger(SDL_FINGERMOTION, 7, {0.6f, 0.5f}));
    // The move is kept from the game, but the release must still reach the input. Were finger 7
    // thought to be down, finger 9 below would be ignored as a second finger.
    pump(finger(SDL_FINGERUP, 7, {0.6f, 0.5f}));
    EXPECT_EQ(surface.drags, 0);
    overlay->tick(2);
    press(close_point(), Pointer::Finger, 8);
    ASSERT_FALSE(overlay->showing());
    pump(finger(SDL_FINGERDOWN, 9, {0.5f, 0.5f}));
    // One down from finger 7 and one from finger 9. Finger 8, which closed the advert, adds none.
    EXPECT_EQ(surface.downs, 2);
}

// A TEST_F on this parameterised fixture has no parameter, so it must not call GetParam() and
// names its pointer outright.
TEST_F(AdvertOverlayTest, ASecondAdvertReplacesTheFirstWhichClosesAtOnce) {
    int first_closes = 0;
    overlay->present(red_blue_creative(), [&] { ++first_closes; });
    auto second = red_blue_creative();
    overlay->present(second, [this] { ++closes; });
    // The first callback has run by the time the second present() returns, with no tick or press
    // in between.
    EXPECT_EQ(first_closes, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(overlay->creative(), second.get());
    // Still 0.5 s short of the delay, so the press that follows finds no control.
    overlay->tick(1.5);
    press(close_point(), Pointer::Mouse);
    EXPECT_TRUE(overlay->showing()) << "the delay starts again for the new advert";
}

TEST_F(AdvertOverlayTest, CoversTheScreenWithTheCreativeLetterboxedAndTheControlAfterTheDelay) {
    const glm::ivec2 size = window->drawable_size();
    glViewport(0, 0, size.x, size.y);
    // Green appears nowhere in the advert, so a pixel left uncovered could not pass for a black
    // bar or for the creative.
    glClearColor(0, 1, 0, 1); // the game beneath
    glClear(GL_COLOR_BUFFER_BIT);
    show();
    overlay->draw(size);
    const gl::RgbaImage before{size, gl::read_pixels(size)};
    // 4 x 2 fitted into 108 x 192: 108 x 54, from y = 69 to 123.
    EXPECT_EQ(at(before, {20, 96}), (Rgb{255, 0, 0})) << "the creative's left half";
    // x = 88 lies right of the middle at 54, and y = 96 lies within the picture's 69 to 123.
    EXPECT_EQ(at(before, {88, 96}), (Rgb{0, 0, 255})) << "its right half";
    EXPECT_EQ(at(before, {20, 20}), (Rgb{0, 0, 0})) << "a bar above it";
    EXPECT_EQ(at(before, {20, 180}), (Rgb{0, 0, 0})) << "a bar below it";
    const Vec2 centre = close_point();
    EXPECT_EQ(at(before, centre), (Rgb{0, 0, 0})) << "no control before the delay";

    overlay->tick(2);
    overlay->draw(size);
    const gl::RgbaImage after{size, gl::read_pixels(size)};
    EXPECT_GT(at(after, centre).r, 200) << "the cross of the control";
    // The points are shares of the radius, so they follow the control if its size changes. At 0.88
    // to the left lies the ring; at 0.6 straight up lies the gap between two arms of the cross.
    const float radius = gl::AdvertLayout::of(size, {4, 2}).close_radius;
    EXPECT_GT(at(after, centre + Vec2(-0.88f * radius, 0)).g, 200) << "its ring";
    EXPECT_LT(at(after, centre + Vec2(0, -0.6f * radius)).g, 40) << "dark between ring and cross";
}

TEST_F(AdvertOverlayTest, ACreativeWithoutItsPixelsShowsBlackAndStillCloses) {
    auto broken = std::make_shared<platform::AdvertCreative>();
    broken->width = 4;
    broken->height = 2;
    // Three bytes where a 4 x 2 picture needs 32. Drawing has to cope with the mismatch rather
    // than count on the stated size.
    broken->rgba = {1, 2, 3};
    overlay->present(broken, [this] { ++closes; });
    const glm::ivec2 size = window->drawable_size();
    overlay->draw(size);
    const gl::RgbaImage frame{size, gl::read_pixels(size)};
    EXPECT_EQ(at(frame, {54, 96}), (Rgb{0, 0, 0}));
    overlay->tick(2);
    // close_point() lays out for 4 x 2, which is also the size this creative claims, so the press
    // still finds the control.
    press(close_point(), Pointer::Finger);
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace vorla::test
