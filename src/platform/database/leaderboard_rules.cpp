/*
 * Checks leaderboard input without changing it. Identifiers get a yes or no, while names and
 * scores get a message for the problem found, or nullopt when they pass.
 */
#include "platform/database/leaderboard_rules.h"
#include "platform/database/push_id.h"
#include "platform/database/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace vorla::platform::database::rules {
namespace {

bool is_url_safe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool all_url_safe(std::string_view s) { return std::all_of(s.begin(), s.end(), is_url_safe); }

} // namespace

// The empty test is needed because all_url_safe() is true for an empty string. A slash is outside
// the set, so "a/b" can't pass as one segment.
bool is_safe_segment(std::string_view segment) {
    return !segment.empty() && segment.size() <= max_segment_length && all_url_safe(segment);
}

bool is_player_id(std::string_view id) {
    // The push-id alphabet is exactly the URL-safe set.
    return id.size() == PushIdGenerator::length && all_url_safe(id);
}

bool is_token_shaped(std::string_view token) {
    return token.size() >= min_token_length && token.size() <= max_token_length && all_url_safe(token);
}

std::optional<std::string> name_problem(std::string_view name) {
    // The limit counts bytes, not characters: "é" in UTF-8 uses two. Length is tested first, so an
    // overlong name is refused before its text is scanned.
    if (name.size() > max_name_bytes)
        return fmt::format("\"Name\" is {} bytes long; at most {} are allowed", name.size(), max_name_bytes);
    switch (check_text(name)) {
    case TextCheck::invalid_utf8: return "\"Name\" is not valid UTF-8";
    case TextCheck::control_character: return "\"Name\" holds a control character";
    case TextCheck::ok: break;
    }
    return std::nullopt;
}

// Both bounds are themselves allowed scores.
std::optional<std::string> score_problem(std::int64_t score) {
    if (score < min_score || score > max_score)
        return fmt::format("\"Score\" must be an integer from {} to {}, not {}", min_score, max_score, score);
    return std::nullopt;
}

} // namespace vorla::platform::database::rules
