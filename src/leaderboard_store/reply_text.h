#pragma once
#include "leaderboard_store/record_store.h"

#include <optional>
#include <string>
#include <vector>

namespace vorla::leaderboard_store {

// Read replies written straight to JSON text, the same bytes the JSON tree of the reply
// dumps to, without building the tree: the top of the board is the most frequent answer.
// {"<id>":{"Name":...,"Score":...,"Rank":...,"HasReplay":...},...} in the given order.
std::string records_text(const std::vector<StoredRecord>& records);
// {"Name":...,"Score":...,"Rank":...}, or null.
std::string record_text(const std::optional<StoredRecord>& record);

} // namespace vorla::leaderboard_store
