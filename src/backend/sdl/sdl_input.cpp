/*
 * Turns SDL events into calls on the scene: pointer presses and drags, the back key and focus
 * changes. pump_events drains the queue and handle() sorts each event by type. While text entry is
 * on, typed text and the editing keys go to the text hook instead, and the back key does not reach
 * the scene. One finger at a time steers, remembered in finger_ from its press to its release.
 */
#include "backend/sdl/sdl_input.h"

#include "backend/sdl/window.h"
#include "engine/scene.h"

#include <SDL.h>

namespace vorla::sdl {
namespace {

bool is_back_key(SDL_Scancode code) { return code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK; }

gl::ScreenMapping mapping_of(const Window& window) {
    return gl::ScreenMapping{engine::Vec2(window.window_size()), engine::Vec2(window.drawable_size())};
}

} // namespace

bool Input::pump_events(Window& window, engine::Scene& scene) {
    // Measured once per call, so all events of one batch are converted with the same sizes.
    const gl::ScreenMapping screen = mapping_of(window);
    bool keep_running = true;
    SDL_Event event;
    // A quit does not end the loop: the events behind it are still handled before false is
    // returned.
    while (SDL_PollEvent(&event))
        if (!handle(event, screen, scene)) keep_running = false;
    return keep_running;
}

bool Input::handle(const SDL_Event& event, const gl::ScreenMapping& screen, engine::Scene& scene) {
    switch (event.type) {
    case SDL_QUIT: return false;
    case SDL_KEYDOWN: handle_key(event.key, scene); break;
    case SDL_TEXTINPUT:
        if (text_entry_) send_text(TextInputEvent::Kind::Text, event.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) scene.set_focus(true);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) scene.set_focus(false);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: handle_finger(event.tfinger, screen, scene); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: handle_mouse(event, screen, scene); break;
    default: break;
    }
    return true;
}

void Input::handle_key(const SDL_KeyboardEvent& key, engine::Scene& scene) {
    const SDL_Scancode code = key.keysym.scancode;
    if (!text_entry_) {
        // Repeats are skipped, so holding the key down counts as one press.
        if (is_back_key(code) && !key.repeat) scene.press_back();
        return;
    }
    // Held Backspace repeats; the other keys act once per press.
    if (code == SDL_SCANCODE_BACKSPACE) send_text(TextInputEvent::Kind::Backspace);
    if (key.repeat) return;
    if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) send_text(TextInputEvent::Kind::Enter);
    if (is_back_key(code)) send_text(TextInputEvent::Kind::Escape);
}

void Input::handle_finger(const SDL_TouchFingerEvent& finger, const gl::ScreenMapping& screen, engine::Scene& scene) {
    // Finger coordinates are fractions of the window.
    const engine::Vec2 point = engine::Vec2(finger.x, finger.y) * screen.drawable_size;
    if (finger.type == SDL_FINGERDOWN) {
        // While one finger is down, further ones are ignored, and the check below drops their
        // motion and release too. If finger 2 lands while finger 1 is held, it has to lift and
        // press again after finger 1 has gone.
        if (finger_) return;
        finger_ = finger.fingerId;
        scene.pointer_down(gl::CanvasFit::of(screen.drawable_size).touch_to_canvas(point, screen.drawable_size));
        return;
    }
    if (!finger_ || *finger_ != finger.fingerId) return;
    if (finger.type == SDL_FINGERMOTION) {
        // The deltas are fractions as well: a dx of 0.1 on a drawable 1080 pixels wide is 108
        // pixels, which is then scaled to canvas units.
        scene.pointer_drag(screen.drawable_delta_to_canvas(engine::Vec2(finger.dx, finger.dy) * screen.drawable_size));
    } else {
        finger_.reset();
        scene.pointer_up();
    }
}

void Input::handle_mouse(const SDL_Event& event, const gl::ScreenMapping& screen, engine::Scene& scene) {
    if (event.type == SDL_MOUSEMOTION) {
        // SDL also reports touches as mouse events under this id; taking them would move the
        // pointer twice. Motion without the left button held is no drag.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK)) return;
        scene.pointer_drag(screen.window_delta_to_canvas(engine::Vec2(event.motion.xrel, event.motion.yrel)));
        return;
    }
    const SDL_MouseButtonEvent& button = event.button;
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return;
    // Mouse positions come in window units, not drawable pixels, hence the window_ conversions
    // here and for motion.
    if (event.type == SDL_MOUSEBUTTONDOWN)
        scene.pointer_down(screen.window_touch_to_canvas(engine::Vec2(button.x, button.y)));
    else scene.pointer_up();
}

void Input::start_text_entry() {
    text_entry_ = true;
    SDL_StartTextInput();
}

void Input::stop_text_entry() {
    text_entry_ = false;
    SDL_StopTextInput();
}

void Input::send_text(TextInputEvent::Kind kind, std::string text) {
    // With no hook set, the input is dropped.
    if (text_hook_) text_hook_(TextInputEvent{kind, std::move(text)});
}

} // namespace vorla::sdl
