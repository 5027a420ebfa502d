#pragma once
#include "leaderboard_store/tree_service.h"
#include "platform/database/database_client.h"

namespace vorla::platform::database {

using leaderboard_store::Reply;

// Turns a reply into what a completion receives: a fault with the reply's error text when it
// was refused, otherwise the snapshot at `path` (in query order for a query).
WriteOutcome write_outcome(const Reply& reply);
ReadOutcome read_outcome(const Reply& reply, const std::string& path, const std::optional<ChildQuery>& query);

// The body of an update request: each child path with its value, as the server reads it into
// a record update.
nlohmann::ordered_json update_body(const ChildValues& values);

// The last segment of a path.
std::string last_segment(const std::string& path);

} // namespace vorla::platform::database
