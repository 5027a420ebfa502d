/*
 * Answers questions about a read's tree by scanning the direct children in order; a name must
 * match a child's whole key.
 */
#include "platform/database/snapshot.h"

#include <algorithm>

namespace vorla::platform::database {

Snapshot::Snapshot(std::string key, Value value) : key_(std::move(key)), value_(std::move(value)) {}

Snapshot::Snapshot(std::string key, std::vector<Snapshot> children)
    : key_(std::move(key)), children_(std::move(children)) {}

// An empty object has neither children nor a value, so it counts as absent too.
bool Snapshot::exists() const { return !children_.empty() || !std::holds_alternative<std::monostate>(value_); }

bool Snapshot::has_child(std::string_view name) const {
    return std::any_of(children_.begin(), children_.end(),
                       [&](const Snapshot& c) { return c.key_ == name && c.exists(); });
}

// Returns a copy, subtree included, so changing it leaves this snapshot untouched.
Snapshot Snapshot::child(std::string_view name) const {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const Snapshot& c) { return c.key_ == name; });
    if (it == children_.end()) return Snapshot(std::string(name), Value{});
    return *it;
}

} // namespace vorla::platform::database
