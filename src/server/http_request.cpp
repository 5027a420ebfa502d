/*
 * Turns the still-encoded parts of a request into checked values: a decoded path, a tree path, a
 * leaderboard query, or text fit for a log line. Paths and query values share one decoder that
 * gives up at the first broken escape, and each caller then applies its own rules to the decoded
 * text. No state is kept between calls, and a refusal comes back as an empty optional, with a
 * problem text where the client should be told why.
 */
#include "server/http_request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace vorla::server {
namespace {

// Digits alone are taken, so a sign, a space or a fraction gives nothing; "007" reads as 7, and
// 999999999 is the largest result.
std::optional<std::int64_t> read_count(const std::string& text) {
    // Nine digits at most: anything longer is far past any limit and must not overflow.
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), digit)) return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes into `out`; false on a broken escape.
bool decode_into(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must lie inside the text: "%4" has size 2, so i + 2 reaches it and the
        // escape is refused, while "%41" has size 3 and gives 'A'.
        if (i + 2 >= text.size()) return false;
        int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        // Steps past the escape, so decoded text is not decoded again: "%2541" gives "%41", not
        // "A".
        i += 2;
    }
    return true;
}

} // namespace

DecodedPath decode_path(std::string_view raw) {
    std::string path;
    if (!decode_into(raw, path)) return {std::nullopt, "the path holds a broken %-escape"};
    auto slashes = [](std::string_view s) { return std::count(s.begin(), s.end(), '/'); };
    // Decoding can add slashes but not remove them, so unequal counts mean an encoded one:
    // "/a%2Fb" has one slash raw and two decoded.
    if (slashes(path) != slashes(raw)) return {std::nullopt, "the path holds an encoded slash"};
    if (path.find('\0') != std::string::npos) return {std::nullopt, "the path holds an encoded NUL"};
    return {std::move(path), {}};
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    if (!decode_into(text, out)) return std::nullopt;
    return out;
}

std::optional<std::string> tree_path_of(std::string_view request_path) {
    constexpr std::string_view suffix = ".json";
    if (request_path.size() < suffix.size() + 1 || request_path.front() != '/' ||
        request_path.substr(request_path.size() - suffix.size()) != suffix)
        return std::nullopt;
    return std::string(request_path.substr(1, request_path.size() - suffix.size() - 1));
}

QueryParams read_query_params(const HeaderList& params) {
    if (params.empty()) return {};
    leaderboard_store::ChildQuery child_query;
    bool ordered = false;
    for (const auto& [name, raw] : params) {
        auto value = percent_decode(raw);
        if (!value) return {std::nullopt, "a query parameter holds a broken %-escape"};
        // A NUL or another control character would end the text early for some reader.
        if (std::any_of(value->begin(), value->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return {std::nullopt, "a query parameter holds a control character"};
        // limitToFirst=0 still sets its optional, so a repeat after it is caught; orderBy needs a
        // flag because orderBy="" is accepted and leaves the name empty.
        if ((name == "orderBy" && ordered) || (name == "limitToFirst" && child_query.limit_to_first))
            return {std::nullopt, "each query parameter is given once"};
        ordered |= name == "orderBy";
        if (name == "orderBy") {
            // With exceptions turned off, malformed JSON yields a discarded value, which is not a
            // string either, so one test refuses both an unquoted name and a number.
            auto child = nlohmann::json::parse(*value, nullptr, false);
            if (!child.is_string()) return {std::nullopt, "orderBy takes a quoted child name, as orderBy=\"Score\""};
            child_query.order_by_child = child.get<std::string>();
        } else if (name == "limitToFirst") {
            child_query.limit_to_first = read_count(*value);
            if (!child_query.limit_to_first) return {std::nullopt, "limitToFirst takes a whole number"};
        } else {
            return {std::nullopt, "only orderBy and limitToFirst are understood"};
        }
    }
    return {child_query, {}};
}

std::string printable(std::string_view text, std::size_t limit) {
    std::string out(text.substr(0, limit));
    // Where char is signed, bytes from 0x80 up are negative and meet the first test; where it is
    // unsigned, they meet the second.
    for (auto& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

} // namespace vorla::server
