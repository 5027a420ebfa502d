/*
 * Converts between the tree's values and JSON. Writing handles one scalar at a time; reading
 * descends through the JSON recursively, hands whatever is not a container to scalar_from_json and
 * wraps the result in a Snapshot under its key.
 */
#include "platform/database/value_json.h"

#include <limits>

namespace vorla::platform::database {

nlohmann::ordered_json to_json(const Value& value) {
    struct Visitor {
        nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
        nlohmann::ordered_json operator()(bool b) const { return b; }
        nlohmann::ordered_json operator()(std::int64_t i) const { return i; }
        nlohmann::ordered_json operator()(double d) const { return d; }
        nlohmann::ordered_json operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

Value scalar_from_json(const nlohmann::ordered_json& json) {
    if (json.is_boolean()) return json.get<bool>();
    // This test must come before is_number_integer, which is true for unsigned numbers as well.
    // 9223372036854775807 still fits and stays an integer; 9223372036854775808 becomes a double
    // instead of wrapping to a negative number.
    if (json.is_number_unsigned()) {
        auto u = json.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
        return static_cast<double>(u);
    }
    if (json.is_number_integer()) return json.get<std::int64_t>();
    if (json.is_number_float()) return json.get<double>();
    if (json.is_string()) return json.get<std::string>();
    return std::monostate{};
}

Snapshot snapshot_from_json(std::string key, const nlohmann::ordered_json& json) {
    if (!json.is_structured()) return Snapshot(std::move(key), scalar_from_json(json));
    std::vector<Snapshot> children;
    children.reserve(json.size());
    if (json.is_object()) {
        for (const auto& [name, member] : json.items()) children.push_back(snapshot_from_json(name, member));
    } else {
        for (std::size_t i = 0; i < json.size(); ++i)
            children.push_back(snapshot_from_json(std::to_string(i), json[i]));
    }
    // An empty object or array gets here with no children, so its snapshot's exists() is false.
    return Snapshot(std::move(key), std::move(children));
}

} // namespace vorla::platform::database
