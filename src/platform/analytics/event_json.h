#pragma once
#include "platform/analytics/analytics_services.h"

#include <string>
#include <string_view>

namespace vorla::platform {

// A JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD, so any
// text the game hands over still gives valid JSON.
std::string json_quote(std::string_view text);

// The shortest decimal text that reads back as the same 32-bit float, with no ".0" on whole
// numbers ("1", "12.5", "0.1", "1e+30"). JSON has no NaN or infinity: those are written null.
std::string json_number(float value);

// The event data text: a compact JSON object with one member per pair, in the list's order,
// e.g. {"Session End":1,"Session Duration":12.5}.
std::string event_json(const EventParams& params);

} // namespace vorla::platform
