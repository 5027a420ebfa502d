#include "backend/headless/jsonl_trace.h"

#include <cmath>

namespace vorla::headless {

void JsonlTrace::record(std::string_view ev, nlohmann::json fields) {
    for (const auto& listener : listeners_)
        if (listener) listener(ev, fields);
    if (!out_) return;
    // Tenths of milliseconds are plenty, and keep the text free of binary noise.
    const double t = clock_ ? std::round(clock_() * 10000) / 10000 : 0;
    nlohmann::ordered_json line;
    line["t"] = t;
    line["ev"] = ev;
    if (fields.is_object())
        for (auto& [key, value] : fields.items()) line[key] = value;
    *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace vorla::headless
