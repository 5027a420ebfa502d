#pragma once
#include "platform/adverts/advert_creative.h"

#include <functional>
#include <memory>

namespace vorla::platform {

// Where a shown advert appears: the window backend draws the creative over the whole screen
// with a close control that appears after a short delay, and keeps touches from the game
// beneath; the headless backend closes it by itself.
class AdvertPresenter {
public:
    virtual ~AdvertPresenter() = default;

    // Main thread. Shows the creative until the player closes it, then calls on_closed
    // once, from any thread. A second present while one is on screen replaces it, and the
    // first one's on_closed is called at once.
    virtual void present(std::shared_ptr<const AdvertCreative> creative, std::function<void()> on_closed) = 0;
};

} // namespace vorla::platform
