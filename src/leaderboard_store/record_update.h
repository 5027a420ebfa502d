#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/tree_path.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vorla::leaderboard_store {

// What the body of an update request at `target` asks of one record: its write, or why it
// cannot be one: every key must name "Name" or "Score" of the same record, with a value of
// the right type and range.
struct RecordUpdate {
    std::optional<RecordWrite> write;
    std::string problem;
};

RecordUpdate read_record_update(const CollectionPath& target, const nlohmann::ordered_json& body);
RecordUpdate read_record_update(const RecordPath& target, const nlohmann::ordered_json& body);

} // namespace vorla::leaderboard_store
