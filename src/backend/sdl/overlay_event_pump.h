#pragma once

namespace vorla::engine {
class Scene;
}

namespace vorla::sdl {

class AdvertOverlay;
class Input;
class Window;

// Input::pump_events with the advert overlay in front: each pending SDL event goes to the
// overlay first, and only what it does not take goes on to the game. False once the
// platform asked the app to quit.
bool pump_events(Window& window, Input& input, AdvertOverlay& overlay, engine::Scene& scene);

} // namespace vorla::sdl
