/*
 * Drains SDL's event queue once per call. The screen sizes are read before the loop, and a quit
 * only clears the result, so events queued behind it are still delivered.
 */
#include "backend/sdl/overlay_event_pump.h"

#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/sdl_input.h"
#include "backend/sdl/window.h"

#include <SDL.h>

namespace vorla::sdl {

bool pump_events(Window& window, Input& input, AdvertOverlay& overlay, engine::Scene& scene) {
    const gl::ScreenMapping screen{engine::Vec2(window.window_size()), engine::Vec2(window.drawable_size())};
    bool keep_running = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (overlay.handle(event, screen)) continue;
        if (!input.handle(event, screen, scene)) keep_running = false;
    }
    return keep_running;
}

} // namespace vorla::sdl
