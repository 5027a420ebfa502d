#pragma once
#include "platform/core/trace.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vorla::headless {

// Writes each event as one JSON line: {"t": game seconds, "ev": name, ...fields}. Listeners
// see every event too (the runner counts games, the report gathers figures).
class JsonlTrace final : public platform::Trace {
public:
    using Clock = std::function<double()>;
    using Listener = std::function<void(std::string_view ev, const nlohmann::json& fields)>;

    JsonlTrace(std::ostream* out, Clock clock) : out_(out), clock_(std::move(clock)) {}
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // Returns a ticket for unlisten(); a listener must be gone before what it captures.
    std::size_t listen(Listener listener) {
        listeners_.push_back(std::move(listener));
        return listeners_.size() - 1;
    }
    void unlisten(std::size_t ticket) {
        if (ticket < listeners_.size()) listeners_[ticket] = nullptr;
    }
    void record(std::string_view ev, nlohmann::json fields) override;

private:
    std::ostream* out_;
    Clock clock_;
    std::vector<Listener> listeners_;
};

} // namespace vorla::headless
