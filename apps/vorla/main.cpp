// Vorla: picks a backend, loads the scene, runs the game.
#include "headless_main.h"
#include "options.h"
#include "window_main.h"

#include "backend/headless/script.h"
#include "scene/scene_file.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>

namespace {

// The assets folder: next to the program when installed, else the source tree's.
std::filesystem::path assets_folder(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Canonical follows symbolic links, so a linked program still finds its own folder. It fails
    // when argv0 is a bare name found through PATH and absent from the current folder; the search
    // then starts from the current folder.
    const fs::path exe = fs::canonical(fs::path(argv0), ec);
    // Climbs one folder at a time: /opt/vorla/bin/vorla tries /opt/vorla/bin/assets, then
    // /opt/vorla/assets, and so on up.
    for (fs::path p = ec ? fs::current_path() : exe.parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::exists(p / "assets" / "scene.json")) return p / "assets";
        // The root is its own parent, so without this the loop would never end.
        if (p == p.parent_path()) break;
    }
    return fs::path(VORLA_SOURCE_ASSETS);
}

} // namespace

int main(int argc, char** argv) {
    using namespace vorla;
    const auto started = std::chrono::steady_clock::now();
    try {
        const app::Options options = app::parse_options(argc, argv);
        if (options.help) {
            std::cout << app::usage();
            return 0;
        }
        const auto assets = assets_folder(argv[0]);
        const auto scene_file = options.scene.empty() ? assets / "scene.json" : std::filesystem::path(options.scene);
        if (options.headless) return app::run_headless(options, scene::load_scene(scene_file), assets);
        // The scene loads on another thread while the window starts; a loading error is kept in
        // the future and thrown where its result is taken.
        return app::run_window(options,
                               std::async(std::launch::async, [scene_file] { return scene::load_scene(scene_file); }),
                               assets, started);
    } catch (const std::invalid_argument& e) {
        // Must come before the std::exception handler, which would also catch this type and lose
        // the usage text and status 2.
        std::cerr << "vorla: " << e.what() << '\n' << app::usage();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "vorla: " << e.what() << '\n';
        return 1;
    }
}
