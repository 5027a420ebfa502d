#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/tree_path.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vorla::leaderboard_store {

// Reads the body of an update at `target` into one record write, or says why it cannot be
// one: every key must name "Name" or "Score" of the same record, with a value of the right
// type and range.
struct UpdateBody {
    std::optional<RecordWrite> write;
    std::string problem;
};

UpdateBody read_update_body(const CollectionPath& target, const nlohmann::ordered_json& body);
UpdateBody read_update_body(const RecordPath& target, const nlohmann::ordered_json& body);

} // namespace vorla::leaderboard_store
