#pragma once
#include "platform/analytics/event_params.h"

#include <string_view>

namespace vorla::platform {

// The engine's custom-event service: one named event with its named numbers, kept in the
// order given. Main thread only.
class CustomEvents {
public:
    virtual ~CustomEvents() = default;
    virtual void record(std::string_view name, const EventParams& params) = 0;
};

} // namespace vorla::platform
