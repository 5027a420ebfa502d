#include "leaderboard_store/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace vorla::leaderboard_store {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Length of the sequence a lead byte starts, or 0 when it cannot start one.
int sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could start only overlong forms and F5 upward only values past U+10FFFF, so they
    // fall through to 0, as do the continuation bytes 80 to BF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes one sequence at `i`, advancing it; returns a value past U+10FFFF when malformed.
char32_t decode(std::string_view text, std::size_t& i) {
    constexpr char32_t bad = 0x110000;
    auto lead = static_cast<std::uint8_t>(text[i]);
    int n = sequence_length(lead);
    // The length is tested before any continuation byte is read, so a sequence cut off by the end
    // of the text is malformed rather than read past the end. The early returns leave `i` unmoved,
    // so a caller must stop on a bad value or it would loop forever.
    if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) return bad;
    // The shift drops the length marker: for E2 82 AC, n is 3 and the mask 0x0F, so c goes 0x2,
    // 0x82, 0x20AC.
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        auto b = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return bad;
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(n);
    // Two-byte overlong forms are already excluded by the lead byte. F4 90 80 80 needs no test
    // here: it comes out as 0x110000, which check_text refuses.
    bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    return overlong || surrogate ? bad : c;
}

} // namespace

TextCheck check_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = decode(text, i);
        if (c > 0x10FFFF) return TextCheck::invalid_utf8;
        if (is_control(c)) return TextCheck::control_character;
    }
    return TextCheck::ok;
}

namespace rules {
namespace {

bool is_url_safe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// True for an empty string, so callers have to test the length themselves.
bool all_url_safe(std::string_view s) { return std::all_of(s.begin(), s.end(), is_url_safe); }

} // namespace

bool is_safe_segment(std::string_view segment) {
    return !segment.empty() && segment.size() <= max_segment_length && all_url_safe(segment);
}

bool is_player_id(std::string_view id) {
    // The push-id alphabet is exactly the URL-safe set.
    return id.size() == player_id_length && all_url_safe(id);
}

bool is_made_push_id(std::string_view id, std::int64_t now_ms) {
    constexpr std::string_view digits = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    if (!is_player_id(id)) return false;
    std::int64_t made = 0;
    for (char c : id.substr(0, 8)) made = made * 64 + static_cast<std::int64_t>(digits.find(c));
    constexpr std::int64_t year_2020 = 1577836800000;
    constexpr std::int64_t day = 86400000;
    return made >= year_2020 && made <= now_ms + day;
}

bool is_token_shaped(std::string_view token) {
    return token.size() >= min_token_length && token.size() <= max_token_length && all_url_safe(token);
}

std::optional<std::string> name_problem(std::string_view name) {
    // The limit counts bytes, not characters: 22 three-byte characters make 66 bytes and are
    // refused. An empty name passes.
    if (name.size() > max_name_bytes)
        return fmt::format("\"Name\" is {} bytes long; at most {} are allowed", name.size(), max_name_bytes);
    switch (check_text(name)) {
    case TextCheck::invalid_utf8: return "\"Name\" is not valid UTF-8";
    case TextCheck::control_character: return "\"Name\" holds a control character";
    case TextCheck::ok: break;
    }
    return std::nullopt;
}

std::optional<std::string> score_problem(std::int64_t score) {
    if (score < min_score || score > max_score)
        return fmt::format("\"Score\" must be an integer from {} to {}, not {}", min_score, max_score, score);
    return std::nullopt;
}

std::optional<std::string> replay_problem(std::string_view replay) {
    if (replay.empty()) return "\"Replay\" is empty";
    if (replay.size() > max_replay_bytes)
        return fmt::format("\"Replay\" is {} bytes long; at most {} are allowed", replay.size(), max_replay_bytes);
    auto is_digit64 = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    auto body = replay.substr(0, replay.find_last_not_of('=') + 1);
    bool padded = replay.size() % 4 == 0 && replay.size() - body.size() <= 2;
    if (!padded || !std::all_of(body.begin(), body.end(), is_digit64)) return "\"Replay\" is not base64 text";
    return std::nullopt;
}

} // namespace rules
} // namespace vorla::leaderboard_store
