#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorla::leaderboard_store {

// An ordered, limited read of a path's children: order by the value of one child of each,
// keep the first `limit_to_first`.
struct ChildQuery {
    std::string order_by_child;
    std::optional<std::int64_t> limit_to_first;
};

// Where a path points in the leaderboard tree.
struct CollectionPath { // <app>/Users: all records of one game
    std::string app;
};
struct RecordPath { // <app>/Users/<player id>: one record
    std::string app;
    std::string id;
};
struct ReplayPath { // <app>/Users/<player id>/Replay: the replay of a record's score
    std::string app;
    std::string id;
};
struct BadPath { // not a path a client may use; refused as malformed
    std::string reason;
};
struct UnknownPath { // well formed, but nothing lives there
    std::string reason;
};

using TreePath = std::variant<CollectionPath, RecordPath, ReplayPath, BadPath, UnknownPath>;

// Reads a path such as "Vorla/Users/<id>" (no leading or trailing slash).
TreePath parse_tree_path(std::string_view path);

} // namespace vorla::leaderboard_store
