#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace vorla::platform::database {

// A leaf of the JSON tree: null, a boolean, an integer, a real number or a text.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

// The value as the game shows it: "" for null, "true"/"false", decimal numbers, the text itself.
std::string to_text(const Value& value);

// The tree's ordering of child values: null first, then false, true, numbers by size, texts by
// their bytes. Returns <0, 0 or >0.
int compare_values(const Value& a, const Value& b);
} // namespace vorla::platform::database
