/*
 * Writes event parameters as compact JSON by hand: event_json adds the punctuation and takes names
 * from json_quote and values from json_number, so members keep the list's order and a repeated
 * name appears each time.
 */
#include "platform/analytics/event_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace vorla::platform {

std::string json_quote(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_number(float value) {
    if (!std::isfinite(value)) return "null";
    // {fmt} prints a float as its shortest round-trip form, and whole numbers without ".0".
    return fmt::format("{}", value);
}

std::string event_json(const EventParams& params) {
    std::string text = "{";
    for (const auto& [name, value] : params) {
        // Before the first member the text is just the opening brace, so no comma is added; an
        // empty list gives {}.
        if (text.size() > 1) text += ',';
        text += json_quote(name);
        text += ':';
        text += json_number(value);
    }
    text += '}';
    return text;
}

} // namespace vorla::platform
