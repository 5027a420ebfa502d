#pragma once
#include "platform/database/snapshot.h"

#include <string>

namespace vorla::test {

// A snapshot written out with its keys, values and order, to compare whole trees.
inline std::string snapshot_text(const platform::database::Snapshot& s) {
    std::string text = s.key() + "=" + platform::database::to_text(s.value());
    if (s.children().empty()) return text;
    text += "{";
    for (const auto& c : s.children()) text += snapshot_text(c) + ";";
    return text + "}";
}

} // namespace vorla::test
