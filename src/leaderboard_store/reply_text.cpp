#include "leaderboard_store/reply_text.h"
#include "leaderboard_store/rules.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <iterator>

namespace vorla::leaderboard_store {
namespace {

// Stored text is checked at write, so it is valid UTF-8 without control characters and only
// quotes and backslashes need escaping; anything else (a hand-edited store) goes through the
// JSON library, which replaces stray bytes as every other reply does.
void append_string(std::string& out, const std::string& text) {
    if (check_text(text) != TextCheck::ok) {
        out += nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// A list's records also say whether their replays can be read.
void append_fields(std::string& out, const StoredRecord& record, bool listed) {
    out += '{';
    if (record.name) {
        fmt::format_to(std::back_inserter(out), "\"{}\":", rules::name_field);
        append_string(out, *record.name);
        out += ',';
    }
    fmt::format_to(std::back_inserter(out), "\"{}\":{},\"{}\":{}", rules::score_field, record.score, rules::rank_field,
                   record.rank);
    if (listed) fmt::format_to(std::back_inserter(out), ",\"{}\":{}", rules::has_replay_field, record.has_replay);
    out += '}';
}

} // namespace

std::string records_text(const std::vector<StoredRecord>& records) {
    std::string out;
    out.reserve(records.size() * 64 + 2);
    out += '{';
    for (const auto& record : records) {
        if (out.size() > 1) out += ',';
        append_string(out, record.id);
        out += ':';
        append_fields(out, record, true);
    }
    out += '}';
    return out;
}

std::string record_text(const std::optional<StoredRecord>& record) {
    if (!record) return "null";
    std::string out;
    append_fields(out, *record, false);
    return out;
}

} // namespace vorla::leaderboard_store
