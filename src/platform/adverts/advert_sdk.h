#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::platform {

// A decoded house advert: 8-bit RGBA, straight alpha, rows from the top.
struct AdvertCreative {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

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

// The default request: no targeting, keywords or test devices.
struct AdRequest {};

// One full-screen advert. Every event is delivered on the main thread (at a drain of the
// main-thread queue), never inside the call that caused it. After destroy() the handle
// raises nothing more, even for a load that was still running; destroying it from inside
// one of its own handlers is safe. Main thread only.
class Interstitial {
public:
    using Event = std::function<void()>;
    using FailedEvent = std::function<void(const std::string& reason)>;

    virtual ~Interstitial() = default;

    virtual void on_loaded(Event handler) = 0;
    virtual void on_failed_to_load(FailedEvent handler) = 0;
    virtual void on_opening(Event handler) = 0;
    virtual void on_closed(Event handler) = 0;

    // Later exactly one of loaded and failed to load.
    virtual void load(const AdRequest& request) = 0;
    // Covers the screen with a loaded advert: opening follows, and closed once the player
    // has closed it. Ignored unless an advert is loaded and not yet shown.
    virtual void show() = 0;
    virtual void destroy() = 0;
};

// The interstitial advert SDK. Main thread only.
class AdvertSdk {
public:
    virtual ~AdvertSdk() = default;
    virtual void set_ios_pause_on_background(bool pause) = 0;
    virtual void initialise(std::string_view app_id) = 0;
    virtual std::unique_ptr<Interstitial> create_interstitial(std::string_view ad_unit_id) = 0;
};

} // namespace vorla::platform
