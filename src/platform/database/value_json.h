#pragma once
#include "platform/database/snapshot.h"
#include "platform/database/value.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vorla::platform::database {

// The tree's values and snapshots as the JSON the servers and the embedded store speak; the
// game sees only Value and Snapshot.
nlohmann::ordered_json to_json(const Value& value);

// A JSON scalar as a Value; objects and arrays read as null.
Value scalar_from_json(const nlohmann::ordered_json& json);

// Builds a snapshot from the JSON at a path, keeping the order of the object's members as
// they stand in the text. Arrays become children keyed "0", "1", ...
Snapshot snapshot_from_json(std::string key, const nlohmann::ordered_json& json);

} // namespace vorla::platform::database
