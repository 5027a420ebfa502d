#pragma once
#include "platform/core/trace.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vorla::headless {

// Writes each event as one JSON line: {"t": game seconds, "ev": name, ...fields}. Listeners
// see every event too (the runner counts games, the report gathers figures), in the order
// they began listening; the JSON is built only for the file and listeners that take JSON.
class JsonlTrace final : public platform::Trace {
public:
    using Clock = std::function<double()>;
    using Listener = std::function<void(std::string_view ev, const nlohmann::json& fields)>;
    using EventListener = std::function<void(const platform::TraceEvent& event)>;

    JsonlTrace(std::ostream* out, Clock clock) : out_(out), clock_(std::move(clock)) {}
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // Each returns a ticket for unlisten(); a listener must be gone before what it captures.
    std::size_t listen(Listener listener) { return add({nullptr, std::move(listener)}); }
    std::size_t listen_events(EventListener listener) { return add({std::move(listener), nullptr}); }
    void unlisten(std::size_t ticket) {
        if (ticket < listeners_.size()) listeners_[ticket] = {};
    }
    using Trace::record;
    void record(std::string_view ev, nlohmann::json fields) override;
    void record_event(const platform::TraceEvent& event) override;

private:
    struct Listening {
        EventListener events;
        Listener json;
    };
    std::size_t add(Listening listening) {
        listeners_.push_back(std::move(listening));
        return listeners_.size() - 1;
    }
    bool wants_json() const;

    std::ostream* out_;
    Clock clock_;
    std::vector<Listening> listeners_;
};

} // namespace vorla::headless
