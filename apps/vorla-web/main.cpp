// Vorla in a browser: what the device stored comes back from IndexedDB, then the scene
// file is loaded and the browser's animation frames drive the game.
#include "web_game.h"

#include "backend/web/browser/indexeddb_settings_store.h"
#include "backend/web/browser/page_log.h"
#include "backend/web/browser/persistent_folder.h"
#include "scene/scene_file.h"

#include <SDL.h>
#include <emscripten.h>

#include <iostream>
#include <memory>

namespace {

const std::filesystem::path assets = "/assets"; // packed beside the program
const std::filesystem::path folder = "/data";   // kept in IndexedDB

// What the game is built from in its first frame, made ready before the loop starts.
struct Prepared {
    std::unique_ptr<vorla::platform::Log> log = vorla::web::make_page_log();
    std::unique_ptr<vorla::platform::SettingsStore> settings;
    vorla::web::WebGame* game = nullptr;
};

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
    auto*& game = static_cast<Prepared*>(arg)->game;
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
    auto& prepared = *static_cast<Prepared*>(arg);
    auto*& game = prepared.game;
    try {
        const auto data = vorla::scene::load_scene(assets / "scene.json");
        std::string error;
        auto built = vorla::web::WebGame::start(data, assets, folder, std::move(prepared.settings),
                                                std::move(prepared.log), error);
        if (!built) return fail("cannot start: " + error);
        game = built.release();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void loop(void* arg) {
    auto*& game = static_cast<Prepared*>(arg)->game;
    if (!game) {
        start(arg);
        if (!game) return emscripten_cancel_main_loop();
    }
    frame(arg);
}

} // namespace

// The settings, then the files of the device's leaderboard and analytics journals, come
// back from IndexedDB before the game starts.
int main() {
    static Prepared prepared;
    vorla::web::IndexedDbSettingsStore::open(*prepared.log, [](auto settings) {
        prepared.settings = std::move(settings);
        vorla::web::PersistentFolder::open(folder.string(), [](bool stored) {
            if (!stored) prepared.log->write("Files of this visit stay in memory only");
            emscripten_set_main_loop_arg(loop, &prepared, 0, 0);
        });
    });
    return 0;
}
