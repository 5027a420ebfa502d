#include "backend/web/page/page_hidden.h"

#include <emscripten.h>

// One listener a caller, kept by id on the page so it can be taken off again.
// `call` is a void(void*) function of the wasm table.
EM_JS(int, vorla_listen_page_hidden, (int call, void* self), {
    Module.vorlaHidden = Module.vorlaHidden || { next : 1, listeners : {} };
    const id = Module.vorlaHidden.next++;
    const listener = function(event) {
        if (event.type === "visibilitychange" && document.visibilityState !== "hidden") return;
        dynCall("vi", call, [self]);
    };
    Module.vorlaHidden.listeners[id] = listener;
    document.addEventListener("visibilitychange", listener);
    window.addEventListener("pagehide", listener);
    return id;
});

EM_JS(void, vorla_unlisten_page_hidden, (int id), {
    const listener = Module.vorlaHidden && Module.vorlaHidden.listeners[id];
    if (!listener) return;
    document.removeEventListener("visibilitychange", listener);
    window.removeEventListener("pagehide", listener);
    delete Module.vorlaHidden.listeners[id];
});

namespace vorla::web {

PageHiddenListener::PageHiddenListener(std::function<void()> hidden) : hidden_(std::move(hidden)) {
    id_ = vorla_listen_page_hidden(reinterpret_cast<int>(&PageHiddenListener::call), this);
}

PageHiddenListener::~PageHiddenListener() { vorla_unlisten_page_hidden(id_); }

void PageHiddenListener::call(PageHiddenListener* self) { self->hidden_(); }

} // namespace vorla::web
