// Vorla in a browser: the saved files come back from IndexedDB, then the scene file is
// loaded and the browser's animation frames drive the game.
#include "web_game.h"

#include "backend/web/browser/persistent_folder.h"
#include "scene/scene_file.h"

#include <SDL.h>
#include <emscripten.h>

#include <iostream>

namespace {

const std::filesystem::path assets = "/assets"; // packed beside the program
const std::filesystem::path folder = "/data";   // kept in IndexedDB

// The page shows why the game cannot run, and what it was told.
EM_JS(void, vorla_report_failure, (const char* text), {
    if (Module.onFailure) Module.onFailure(UTF8ToString(text));
});

// The back key or Escape: as the window closes, the page leaves the game.
EM_JS(void, vorla_report_quit, (), {
    if (Module.onQuit) Module.onQuit();
});

void fail(const std::string& why) {
    std::cerr << "vorla: " << why << '\n';
    vorla_report_failure(why.c_str());
}

void frame(void* arg) {
    auto*& game = *static_cast<vorla::web::WebGame**>(arg);
    if (game->frame()) return;
    emscripten_cancel_main_loop();
    delete game;
    game = nullptr;
    SDL_Quit();
    vorla_report_quit();
}

// The loop starts first, so SDL finds it when it sets the swap timing; the game is built
// in its first frame.
void start(void* arg) {
    auto*& game = *static_cast<vorla::web::WebGame**>(arg);
    try {
        const auto data = vorla::scene::load_scene(assets / "scene.json");
        std::string error;
        auto built = vorla::web::WebGame::start(data, assets, folder, error);
        if (!built) return fail("cannot start: " + error);
        game = built.release();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void loop(void* arg) {
    auto*& game = *static_cast<vorla::web::WebGame**>(arg);
    if (!game) {
        start(arg);
        if (!game) return emscripten_cancel_main_loop();
    }
    frame(arg);
}

} // namespace

int main() {
    static vorla::web::WebGame* game = nullptr;
    vorla::web::PersistentFolder::open(folder.string(), [](bool stored) {
        if (!stored) std::cout << "vorla: saved settings are kept for this visit only\n";
        emscripten_set_main_loop_arg(loop, &game, 0, 0);
    });
    return 0;
}
