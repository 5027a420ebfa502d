#include "backend/web/browser/persistent_folder.h"

#include <emscripten.h>

#include <memory>

// The copy state lives on the page beside the file system it copies. `done` is a
// void(void*, int) function of the wasm table.
EM_JS(void, vorla_mount_persistent, (const char* path, int done, void* arg), {
    const dir = UTF8ToString(path);
    const state = Module.vorlaPersist = { busy : false, again : false };
    state.run = function() {
        if (state.busy) { state.again = true; return; }
        state.busy = true;
        FS.syncfs(false, function(error) {
            state.busy = false;
            if (error) console.warn("vorla: could not store " + dir + " in IndexedDB: " + error);
            if (state.again) { state.again = false; state.run(); }
        });
    };
    try {
        FS.mkdir(dir);
        FS.mount(IDBFS, {}, dir);
    } catch (e) {
        console.warn("vorla: no IndexedDB folder: " + e);
        dynCall("vii", done, [arg, 0]);
        return;
    }
    FS.syncfs(true, function(error) {
        if (error) console.warn("vorla: could not read " + dir + " from IndexedDB: " + error);
        // The journals grow all the time: copy them every few seconds and when the page hides.
        setInterval(state.run, 5000);
        document.addEventListener("visibilitychange", function() {
            if (document.visibilityState === "hidden") state.run();
        });
        window.addEventListener("pagehide", state.run);
        dynCall("vii", done, [arg, error ? 0 : 1]);
    });
});

namespace vorla::web {

void PersistentFolder::open(const std::string& path, std::function<void(bool stored)> ready) {
    auto* pending = new std::function<void(bool)>(std::move(ready));
    void (*done)(void*, int) = [](void* arg, int stored) {
        std::unique_ptr<std::function<void(bool)>> ready(static_cast<std::function<void(bool)>*>(arg));
        (*ready)(stored != 0);
    };
    vorla_mount_persistent(path.c_str(), reinterpret_cast<int>(done), pending);
}

} // namespace vorla::web
