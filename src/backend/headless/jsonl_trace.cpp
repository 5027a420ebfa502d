/*
 * Passes each trace event to the listeners in turn, then writes it as one JSON line if there is a
 * stream. Both ways of recording meet in record_event, which builds the JSON at most once and
 * shares it.
 */
#include "backend/headless/jsonl_trace.h"

#include <algorithm>
#include <cmath>

namespace vorla::headless {

void JsonlTrace::record(std::string_view ev, nlohmann::json fields) { record_event(platform::TraceEvent(ev, fields)); }

bool JsonlTrace::wants_json() const {
    return out_ || std::any_of(listeners_.begin(), listeners_.end(), [](const Listening& l) { return bool(l.json); });
}

void JsonlTrace::record_event(const platform::TraceEvent& event) {
    const nlohmann::json fields = wants_json() ? event.json() : nlohmann::json();
    for (const auto& listener : listeners_) {
        if (listener.events) listener.events(event);
        if (listener.json) listener.json(event.name(), fields);
    }
    if (!out_) return;
    // Tenths of milliseconds are plenty, and keep the text free of binary noise.
    const double t = clock_ ? std::round(clock_() * 10000) / 10000 : 0;
    // The ordered type keeps insertion order, so "t" and "ev" lead the line; a field with either
    // name would replace that value.
    nlohmann::ordered_json line;
    line["t"] = t;
    line["ev"] = event.name();
    if (fields.is_object())
        for (auto& [key, value] : fields.items()) line[key] = value;
    *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace vorla::headless
