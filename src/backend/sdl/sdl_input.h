#pragma once
#include "backend/gl/canvas_fit.h"

#include <SDL_events.h>

#include <functional>
#include <optional>
#include <string>

namespace vorla::engine {
class Scene;
}

namespace vorla::sdl {

class Window;

// What a text field receives while text entry is on.
struct TextInputEvent {
    enum class Kind { Text, Enter, Backspace, Escape };
    Kind kind = Kind::Text;
    std::string text; // UTF-8, for Kind::Text
};
using TextInputHook = std::function<void(const TextInputEvent&)>;

// Turns SDL's events into the scene's platform calls:
//  - left mouse button or a finger down: pointer_down at the canvas point (the 1080 x 1920
//    reference canvas, fitted and centred in the window);
//  - motion while held: pointer_drag by the movement in reference pixels of the canvas;
//  - release: pointer_up;
//  - Escape or the Android back key: press_back (to the text hook while text entry is on);
//  - window focus gained or lost: set_focus.
// Only the first finger steers; touches that SDL also reports as mouse events count once.
class Input {
public:
    // False once the platform asked the app to quit (window closed, SIGINT).
    bool pump_events(Window& window, engine::Scene& scene);
    // One event; pump_events feeds each pending one through here.
    bool handle(const SDL_Event& event, const gl::ScreenMapping& screen, engine::Scene& scene);

    void set_text_hook(TextInputHook hook) { text_hook_ = std::move(hook); }
    void start_text_entry();
    void stop_text_entry();
    bool text_entry_active() const { return text_entry_; }

private:
    void handle_key(const SDL_KeyboardEvent& key, engine::Scene& scene);
    void handle_finger(const SDL_TouchFingerEvent& finger, const gl::ScreenMapping& screen, engine::Scene& scene);
    void handle_mouse(const SDL_Event& event, const gl::ScreenMapping& screen, engine::Scene& scene);
    void send_text(TextInputEvent::Kind kind, std::string text = {});

    TextInputHook text_hook_;
    bool text_entry_ = false;
    std::optional<SDL_FingerID> finger_;
};

} // namespace vorla::sdl
