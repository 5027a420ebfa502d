#pragma once

union SDL_Event;

namespace vorla::engine {
class Scene;
}

namespace vorla::web {

// The game has focus while the page is visible and its window focused. A phone that locks
// or switches apps only hides the page, a desktop tab switch both hides and blurs it: SDL
// reports these as separate events, which this folds into one focus change each way.
class PageFocus {
public:
    PageFocus();
    ~PageFocus();
    PageFocus(const PageFocus&) = delete;
    PageFocus& operator=(const PageFocus&) = delete;

    // Tells the scene when focus changed since the last call.
    void deliver(engine::Scene& scene);

private:
    static int filter(void* self, SDL_Event* event);

    bool visible_ = true;
    bool focused_ = true;
    bool reported_ = true;
};

} // namespace vorla::web
