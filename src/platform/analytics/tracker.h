#pragma once
#include <string_view>

namespace vorla::platform {

// The attribution tracker: a named event with a text payload (the game sends JSON text).
// Main thread only.
class Tracker {
public:
    virtual ~Tracker() = default;
    virtual void send(std::string_view name, std::string_view data) = 0;
};

} // namespace vorla::platform
