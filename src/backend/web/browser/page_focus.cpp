#include "backend/web/browser/page_focus.h"

#include "engine/scene.h"

#include <SDL.h>

namespace vorla::web {

PageFocus::PageFocus() { SDL_SetEventFilter(&PageFocus::filter, this); }

PageFocus::~PageFocus() { SDL_SetEventFilter(nullptr, nullptr); }

// Takes the window's focus and visibility events out of the queue, so the game sees only
// the folded change.
int PageFocus::filter(void* self, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT) return 1;
    auto& focus = *static_cast<PageFocus*>(self);
    switch (event->window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: focus.focused_ = true; return 0;
    case SDL_WINDOWEVENT_FOCUS_LOST: focus.focused_ = false; return 0;
    case SDL_WINDOWEVENT_SHOWN:
        focus.visible_ = true;
        focus.focused_ = true;
        return 0;
    case SDL_WINDOWEVENT_HIDDEN: focus.visible_ = false; return 0;
    default: return 1;
    }
}

void PageFocus::deliver(engine::Scene& scene) {
    const bool now = visible_ && focused_;
    if (now == reported_) return;
    reported_ = now;
    scene.set_focus(now);
}

} // namespace vorla::web
