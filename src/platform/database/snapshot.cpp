/*
 * Holds a JSON reply as a tree of keyed nodes, built depth first by snapshot_from_json(). Lookups
 * scan the children in order, which keeps the delivered order intact, and a missing name yields a
 * null leaf instead of an error.
 */
#include "platform/database/snapshot.h"

#include <algorithm>

namespace vorla::platform::database {

Snapshot::Snapshot(std::string key, Value value) : key_(std::move(key)), value_(std::move(value)) {}

Snapshot::Snapshot(std::string key, std::vector<Snapshot> children)
    : key_(std::move(key)), children_(std::move(children)) {}

// An empty object or array has neither children nor a value, so it counts as absent, like null.
bool Snapshot::exists() const { return !children_.empty() || !std::holds_alternative<std::monostate>(value_); }

bool Snapshot::has_child(std::string_view name) const {
    // A child that is present but null does not count: {"a": null} has no child "a".
    return std::any_of(children_.begin(), children_.end(),
                       [&](const Snapshot& c) { return c.key_ == name && c.exists(); });
}

// Returns a copy with its whole subtree, so the result outlives this snapshot, and lookups can be
// chained through missing names.
Snapshot Snapshot::child(std::string_view name) const {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const Snapshot& c) { return c.key_ == name; });
    if (it == children_.end()) return Snapshot(std::string(name), Value{});
    return *it;
}

Snapshot snapshot_from_json(std::string key, const nlohmann::ordered_json& json) {
    if (!json.is_structured()) return Snapshot(std::move(key), scalar_from_json(json));
    std::vector<Snapshot> children;
    children.reserve(json.size());
    if (json.is_object()) {
        for (const auto& [name, member] : json.items()) children.push_back(snapshot_from_json(name, member));
    } else {
        // Null elements keep their place: [5, null, 7] gives keys "0", "1" and "2", with "1" a
        // null leaf.
        for (std::size_t i = 0; i < json.size(); ++i)
            children.push_back(snapshot_from_json(std::to_string(i), json[i]));
    }
    return Snapshot(std::move(key), std::move(children));
}

} // namespace vorla::platform::database
