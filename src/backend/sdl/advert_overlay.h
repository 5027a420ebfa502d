#pragma once
#include "backend/gl/canvas_fit.h"
#include "platform/adverts/advert_sdk.h"

#include <SDL_events.h>
#include <glm/vec2.hpp>

#include <functional>
#include <memory>

namespace vorla::gl {
class AdvertPainter;
}

namespace vorla::sdl {

// The window's house advert: it covers the whole screen with the creative (letterboxed to
// its aspect) and, after a short delay, a close control in the top right corner. While it
// shows, pointer events stop here and never reach the game: the window loop offers each
// SDL event to handle() before the game's input. Keys, focus and quitting pass as ever.
// Main thread only; draw() and the destructor need the window's GL context once it has
// drawn.
class AdvertOverlay final : public platform::AdvertPresenter {
public:
    explicit AdvertOverlay(double close_delay_seconds = 2.0);
    ~AdvertOverlay() override;
    AdvertOverlay(const AdvertOverlay&) = delete;
    AdvertOverlay& operator=(const AdvertOverlay&) = delete;

    // An advert on screen is replaced, and its on_closed called at once. One still on
    // screen when the overlay goes is dropped without on_closed: the game is ending.
    void present(std::shared_ptr<const platform::AdvertCreative> creative, std::function<void()> on_closed) override;

    // Wall-clock seconds since the last tick; the close control appears once the delay has passed.
    void tick(double seconds);
    // True when the event was the overlay's: the game must not see it. A press on the close
    // control, once it shows, closes the advert; the rest of that press is kept too.
    bool handle(const SDL_Event& event, const gl::ScreenMapping& screen);
    // After the scene is drawn and before the frame is captured and swapped.
    void draw(glm::ivec2 drawable);

    bool showing() const { return showing_; }
    bool close_visible() const { return showing_ && shown_for_ >= close_delay_; }
    const platform::AdvertCreative* creative() const { return creative_.get(); }

private:
    bool finger_down(const SDL_TouchFingerEvent& finger, const gl::ScreenMapping& screen);
    bool mouse_down(const SDL_MouseButtonEvent& button, const gl::ScreenMapping& screen);
    bool mouse_up(const SDL_MouseButtonEvent& button);
    void press_at(engine::Vec2 drawable_point, engine::Vec2 drawable);
    void close();

    double close_delay_;
    double shown_for_ = 0;
    bool showing_ = false;
    bool mouse_held_ = false; // a left-button press that began on the overlay
    std::shared_ptr<const platform::AdvertCreative> creative_;
    std::function<void()> on_closed_;
    std::unique_ptr<gl::AdvertPainter> painter_; // made at the first draw, with the context
};

} // namespace vorla::sdl
