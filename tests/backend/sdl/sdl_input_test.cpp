/*
 * Checks how SDL events become touches, drags, back presses, text input and focus changes for a
 * scene. Most tests push made-up events into SDL's queue and let one pump deliver them in order;
 * the test of window sizes hands events straight to the input with a mapping of its own. A surface
 * that every point hits records positions and distances in pixels of the 1080 x 1920 reference
 * canvas, twice the size of the 540 x 960 window. The window is shared by the suite, while the
 * scene and the input are new for each test.
 */
#include "backend/sdl/sdl_input.h"

#include "backend/sdl/window.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "support/gl_rig.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorla::test {
using namespace vorla::sdl;
namespace {

using engine::Vec2;

// The touch surface: records what the scene hands it.
struct RecordingSurface : engine::PointerHandler {
    std::vector<Vec2> downs, drags;
    // The callback is given no position, so it stores the one the hit test wrote to last_point
    // just before.
    void on_pointer_down() override { downs.push_back(last_point); }
    void on_drag(Vec2 delta) override { drags.push_back(delta); }
    Vec2 last_point{0};
};

// Keeps the order of the changes as well as their number.
struct FocusRecorder : engine::Component {
    std::vector<bool> changes;
    void on_focus(bool focused) override { changes.push_back(focused); }
};

class InputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // The suite owns the raw pointer until TearDownTestSuite. A failed opening leaves it null
        // and SetUp skips the tests.
        window = test::open_offscreen_window({540, 960}, error).release();
        if (!window) FAIL() << error;
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }
    void SetUp() override {
        if (!window) GTEST_SKIP();
        // Clears what opening the window or an earlier test left in the queue, which the whole
        // process shares.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Notes the point, then returns the surface for any position, so each accepted touch is
        // recorded along with where it fell.
        scene.set_pointer_hit_test([this](Vec2 point) {
            surface.last_point = point;
            return &surface;
        });
        input.set_text_hook([this](const TextInputEvent& e) { text_events.push_back(e); });
    }
    void TearDown() override {
        // SDL's text input is switched for the whole process, so a test that ends in the middle of
        // text entry must not leave it on for the next.
        if (input.text_entry_active()) input.stop_text_entry();
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // which names the mouse. SDL_TOUCH_MOUSEID there marks an event that SDL made from a touch.
    static SDL_Event mouse_button(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event mouse_motion(int dx, int dy, Uint32 state, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        e.motion.state = state;
        e.motion.which = which;
        return e;
    }
    // Positions and distances are fractions of the window, unlike the mouse's whole points.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.dx = dx;
        e.tfinger.dy = dy;
        return e;
    }
    static SDL_Event key(SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event window_event(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        return e;
    }
    bool pump() { return input.pump_events(*window, scene); }

    static Window* window;
    engine::Scene scene;
    RecordingSurface surface;
    Input input;
    std::vector<TextInputEvent> text_events;
};

Window* InputTest::window = nullptr;

TEST_F(InputTest, MouseDownDragAndUp) {
    push(mouse_button(SDL_MOUSEBUTTONDOWN, 270, 480));
    // On the canvas twice the window's size, the point (270, 480) becomes (540, 960) and the move
    // (12, -3) becomes (24, -6).
    push(mouse_motion(12, -3, SDL_BUTTON_LMASK));
    push(mouse_motion(40, 0, 0)); // hovering, not dragging
    push(mouse_button(SDL_MOUSEBUTTONUP, 300, 480));
    push(mouse_motion(5, 0, SDL_BUTTON_LMASK)); // after the release nothing holds the pointer
    // One pump handles all five events in the order they were pushed, so the state of the button
    // carries from one to the next.
    EXPECT_TRUE(pump());
    ASSERT_EQ(surface.downs.size(), 1u);
    EXPECT_EQ(surface.downs[0], Vec2(540, 960)) << "the window's middle is the canvas's middle";
    EXPECT_EQ(surface.drags, (std::vector<Vec2>{{24, -6}})) << "window pixels count twice on the half-size canvas";
}

TEST_F(InputTest, FingersSteerOnceAndOnlyTheFirst) {
    push(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
    push(finger(SDL_FINGERDOWN, 8, 0.75f, 0.5f)); // a second finger is ignored
    push(finger(SDL_FINGERMOTION, 7, 0.35f, 0.5f, 0.1f, 0));
    push(finger(SDL_FINGERMOTION, 8, 0.85f, 0.5f, 0.1f, 0));
    // SDL also reports the touch as mouse events; they must not count twice.
    push(mouse_button(SDL_MOUSEBUTTONDOWN, 135, 480, SDL_TOUCH_MOUSEID));
    push(mouse_motion(54, 0, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID));
    // The second finger leaving must not release the first, whose next move still has to count.
    push(finger(SDL_FINGERUP, 8, 0.85f, 0.5f));
    push(finger(SDL_FINGERMOTION, 7, 0.45f, 0.5f, 0.1f, 0));
    push(finger(SDL_FINGERUP, 7, 0.45f, 0.5f));
    push(finger(SDL_FINGERMOTION, 7, 0.55f, 0.5f, 0.1f, 0));
    pump();
    // Of two fingers and one mouse copy only finger 7 may go down: 0.25 x 1080 = 270 and 0.5 x
    // 1920 = 960. Its move after the release adds no third drag.
    ASSERT_EQ(surface.downs.size(), 1u);
    EXPECT_EQ(surface.downs[0], Vec2(270, 960));
    ASSERT_EQ(surface.drags.size(), 2u) << "finger 7's moves while down";
    EXPECT_NEAR(surface.drags[0].x, 108, 1e-3) << "a tenth of the 1080-pixel reference width";
}

// The same share of the screen is the same drag in reference pixels at every window size,
// for fingers (fractions of the window) and the mouse (window points, high-DPI or not).
TEST_F(InputTest, DragsAreMeasuredOnTheReferenceCanvas) {
    struct Case {
        Vec2 window, drawable;
        float expected; // a tenth of the canvas width
    };
    const Case cases[] = {
        {{540, 960}, {540, 960}, 108},
        {{1080, 1920}, {1080, 1920}, 108},
        {{540, 960}, {1080, 1920}, 108}, // high DPI: two drawable pixels a point
        {{1280, 960}, {1280, 960}, 108}, // wider than the canvas: bars at the sides
    };
    for (const Case& c : cases) {
        const gl::ScreenMapping screen{c.window, c.drawable};
        // The scale that fits the canvas into the drawable gives its width on screen. For 1280 x
        // 960 the height decides: 960 / 1920 = 0.5, so the canvas is 540 wide and a tenth of it is
        // 54 pixels, or 54 / 1280 of the window for a finger.
        const float canvas_width = gl::CanvasFit::of(c.drawable).scale * 1080;
        surface.drags.clear();
        // Calling handle() directly allows mappings that differ from the real window, including
        // high DPI.
        input.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), screen, scene);
        input.handle(finger(SDL_FINGERMOTION, 1, 0.6f, 0.5f, 0.1f * canvas_width / c.drawable.x, 0), screen, scene);
        input.handle(finger(SDL_FINGERUP, 1, 0.6f, 0.5f), screen, scene);
        input.handle(mouse_button(SDL_MOUSEBUTTONDOWN, int(c.window.x / 2), int(c.window.y / 2)), screen, scene);
        // The mouse reports whole points, so the drawable distance is divided by the pixels per
        // point and rounded. With high DPI 108 pixels make 54 points. The rounding is why the
        // mouse is given a wider tolerance below.
        const int points = int(std::lround(0.1f * canvas_width / screen.pixels_per_point().x));
        input.handle(mouse_motion(points, 0, SDL_BUTTON_LMASK), screen, scene);
        // Where the button is released does not matter, but without the release the pointer would
        // still be held when the next case begins.
        input.handle(mouse_button(SDL_MOUSEBUTTONUP, 0, 0), screen, scene);
        ASSERT_EQ(surface.drags.size(), 2u) << c.window.x;
        EXPECT_NEAR(surface.drags[0].x, c.expected, 0.01f) << "finger in a " << c.window.x << " window";
        EXPECT_NEAR(surface.drags[1].x, c.expected, 0.6f) << "mouse in a " << c.window.x << " window";
    }
}

TEST_F(InputTest, BackKeysPressBackOnce) {
    for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        // A new scene for each key, so the press from the first cannot be taken for one from the
        // second.
        engine::Scene fresh;
        // An ordinary key goes first, to show that not just any key counts as back.
        push(key(SDL_SCANCODE_A));
        EXPECT_TRUE(input.pump_events(*window, fresh));
        EXPECT_FALSE(fresh.back_pressed());
        push(key(code));
        input.pump_events(*window, fresh);
        EXPECT_TRUE(fresh.back_pressed()) << code;
    }
}

TEST_F(InputTest, TextEntryTakesKeysFromTheGame) {
    input.start_text_entry();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The name holds a letter of two bytes in UTF-8 and must come through unharmed. The copy is
    // limited to the event's fixed buffer.
    SDL_strlcpy(text.text.text, "Zoë", sizeof(text.text.text));
    push(text);
    push(key(SDL_SCANCODE_BACKSPACE));
    push(key(SDL_SCANCODE_BACKSPACE, true)); // held down
    push(key(SDL_SCANCODE_RETURN));
    push(key(SDL_SCANCODE_RETURN, true));
    push(key(SDL_SCANCODE_ESCAPE));
    pump();
    using K = TextInputEvent::Kind;
    std::vector<K> kinds;
    for (const auto& e : text_events) kinds.push_back(e.kind);
    // A held Backspace goes on deleting, so it counts twice. A held Return does not send the text
    // again, so Enter appears once.
    EXPECT_EQ(kinds, (std::vector<K>{K::Text, K::Backspace, K::Backspace, K::Enter, K::Escape}));
    EXPECT_EQ(text_events[0].text, "Zoë");
    EXPECT_FALSE(scene.back_pressed()) << "Escape closed the field, not the game";

    // With the field closed the same Escape belongs to the game again, and typed text goes
    // nowhere.
    input.stop_text_entry();
    text_events.clear();
    push(text);
    push(key(SDL_SCANCODE_ESCAPE));
    pump();
    EXPECT_TRUE(text_events.empty());
    EXPECT_TRUE(scene.back_pressed());
}

TEST_F(InputTest, FocusReachesComponentsAndQuitEndsThePump) {
    auto& recorder = scene.create("focus").add<FocusRecorder>();
    push(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(pump());
    EXPECT_EQ(recorder.changes, (std::vector<bool>{false, true}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    push(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10));
    // The quit request makes the pump return false, but only after the rest of the queue has been
    // handled.
    EXPECT_FALSE(pump());
    EXPECT_EQ(surface.downs.size(), 1u) << "events after the quit request are still handled";
}

} // namespace
} // namespace vorla::test
