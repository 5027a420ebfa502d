#pragma once
#include <string_view>

namespace vorla::platform {

// The design-event service: named events carrying one number each. Main thread only.
class DesignEvents {
public:
    virtual ~DesignEvents() = default;
    virtual void initialise() = 0;
    virtual void record(std::string_view name, float value) = 0;
};

} // namespace vorla::platform
