#pragma once
#include "platform/database/database_client.h"
#include "platform/database/snapshot.h"

namespace vorla::platform::database {

// Puts a query's result in query order: children by the value of the ordering child (absent
// first), ties by the leaderboard's Rank when both have one, else by key, then keeps the first `limit_to_first`. A JSON
// object carries no order of its own, so a reply is put in order here whatever order its members arrived in.
Snapshot in_query_order(Snapshot result, const ChildQuery& query);

} // namespace vorla::platform::database
