#include "window_main.h"

#include "headless_main.h"

#include <iostream>

namespace vorla::app {

int run_window(const Options& options, const scene::SceneData& data, const std::filesystem::path& assets) {
    // Until the window backend is in, the game plays itself headless and prints its games.
    std::cerr << "vorla: no window backend in this build; playing one autopilot game headless\n";
    Options headless = options;
    headless.headless = true;
    headless.autopilot = true;
    headless.games = 1;
    return run_headless(headless, data, assets);
}

} // namespace vorla::app
