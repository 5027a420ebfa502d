#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vorla::server {

struct JsonBody {
    std::optional<nlohmann::ordered_json> json;
    std::string problem; // why the text was refused
};

// Parses a request body, refusing malformed JSON (including invalid UTF-8) and nesting past
// `max_depth` before it is built.
JsonBody parse_json_body(std::string_view text, int max_depth);

} // namespace vorla::server
