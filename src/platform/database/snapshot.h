#pragma once
#include "platform/database/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorla::platform::database {

// What a read delivered at one path: a leaf with a scalar value, or a node with children in
// the order the read delivered them. A path that holds nothing reads as a null leaf.
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(std::string key, Value value);
    Snapshot(std::string key, std::vector<Snapshot> children);

    const std::string& key() const { return key_; }
    // The scalar at this path; null for a node with children.
    const Value& value() const { return value_; }
    bool exists() const;
    bool has_child(std::string_view name) const;
    // The named child, or a null leaf of that name when there is none.
    Snapshot child(std::string_view name) const;
    const std::vector<Snapshot>& children() const { return children_; }
    std::vector<Snapshot>& children() { return children_; }

private:
    std::string key_;
    Value value_;
    std::vector<Snapshot> children_;
};
} // namespace vorla::platform::database
