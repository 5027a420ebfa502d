#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

namespace vorla::platform {

// What happened during a run, one event at a time. The headless backend writes each event
// as one JSON line with "t" (game seconds) and "ev" added; other backends keep no trace.
class Trace {
public:
    virtual ~Trace() = default;
    virtual void record(std::string_view ev, nlohmann::json fields) = 0;
};

class NullTrace final : public Trace {
public:
    void record(std::string_view, nlohmann::json) override {}
};

} // namespace vorla::platform
