#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorla::platform {

// An event's parameters: named numbers in the order the game lists them. The order is part
// of the event (it fixes the order of the members in the event data text), so this is a list
// and not a map. Names may be any text.
using EventParams = std::vector<std::pair<std::string, float>>;

// The design-event service: named events carrying one number each. Main thread only.
class DesignEvents {
public:
    virtual ~DesignEvents() = default;
    virtual void initialise() = 0;
    virtual void record(std::string_view name, float value) = 0;
};

// The engine's custom-event service: one named event with its named numbers, kept in the
// order given. Main thread only.
class CustomEvents {
public:
    virtual ~CustomEvents() = default;
    virtual void record(std::string_view name, const EventParams& params) = 0;
};

// The attribution tracker: a named event with a text payload (the game sends JSON text).
// Main thread only.
class Tracker {
public:
    virtual ~Tracker() = default;
    virtual void send(std::string_view name, std::string_view data) = 0;
};

// The social SDK, used only to record that the app was activated. Main thread only.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    // Starts initialisation; on_done runs once, on the main thread, after this call has
    // returned, whether or not initialisation succeeded.
    virtual void initialise(std::function<void()> on_done) = 0;

    // True once an initialisation has succeeded and its on_done has been reached.
    virtual bool is_initialised() const = 0;

    virtual void activate_app() = 0;
};

} // namespace vorla::platform
