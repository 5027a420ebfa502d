#include "backend/sdl/advert_overlay.h"

#include "backend/gl/advert_layout.h"
#include "backend/gl/advert_painter.h"

#include <epoxy/gl.h>

namespace vorla::sdl {

AdvertOverlay::AdvertOverlay(double close_delay_seconds) : close_delay_(close_delay_seconds) {}

AdvertOverlay::~AdvertOverlay() = default;

void AdvertOverlay::present(std::shared_ptr<const platform::AdvertCreative> creative, std::function<void()> on_closed) {
    if (showing_) close();
    creative_ = std::move(creative);
    on_closed_ = std::move(on_closed);
    shown_for_ = 0;
    showing_ = true;
}

void AdvertOverlay::tick(double seconds) {
    if (showing_) shown_for_ += seconds;
}

bool AdvertOverlay::handle(const SDL_Event& event, const gl::ScreenMapping& screen) {
    switch (event.type) {
    case SDL_FINGERDOWN: return finger_down(event.tfinger, screen);
    // A finger's motion and release reach the game only for a press the game saw begin,
    // and the game steers no more while the advert shows; its release passes so the game
    // can let go of it.
    case SDL_FINGERMOTION: return showing_;
    case SDL_MOUSEBUTTONDOWN: return mouse_down(event.button, screen);
    case SDL_MOUSEMOTION: return showing_ || (mouse_held_ && event.motion.which != SDL_TOUCH_MOUSEID);
    case SDL_MOUSEBUTTONUP: return mouse_up(event.button);
    default: return false;
    }
}

bool AdvertOverlay::finger_down(const SDL_TouchFingerEvent& finger, const gl::ScreenMapping& screen) {
    if (!showing_) return false;
    // Finger coordinates are fractions of the window.
    press_at(engine::Vec2(finger.x, finger.y) * screen.drawable_size, screen.drawable_size);
    return true;
}

bool AdvertOverlay::mouse_down(const SDL_MouseButtonEvent& button, const gl::ScreenMapping& screen) {
    if (!showing_) return false;
    // A touch arrives as a finger too; it acts once, as the finger.
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return true;
    mouse_held_ = true;
    press_at(engine::Vec2(button.x, button.y) * screen.pixels_per_point(), screen.drawable_size);
    return true;
}

bool AdvertOverlay::mouse_up(const SDL_MouseButtonEvent& button) {
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return showing_;
    if (!mouse_held_) return false;
    mouse_held_ = false;
    return true;
}

void AdvertOverlay::press_at(engine::Vec2 drawable_point, engine::Vec2 drawable) {
    if (!close_visible()) return;
    const glm::ivec2 size(drawable);
    const glm::ivec2 creative_size = creative_ ? glm::ivec2(creative_->width, creative_->height) : glm::ivec2(0);
    if (gl::AdvertLayout::of(size, creative_size).hits_close(drawable_point)) close();
}

void AdvertOverlay::draw(glm::ivec2 drawable) {
    if (!showing_) return;
    if (!painter_) painter_ = std::make_unique<gl::AdvertPainter>(!epoxy_is_desktop_gl());
    painter_->draw(drawable, creative_, close_visible());
}

void AdvertOverlay::close() {
    // Cleared before the call, which may present the next advert at once.
    showing_ = false;
    creative_.reset();
    if (painter_) painter_->forget();
    auto on_closed = std::move(on_closed_);
    on_closed_ = nullptr;
    if (on_closed) on_closed();
}

} // namespace vorla::sdl
