/*
 * Translates between paths, queries and the configured address on one side and HTTP text on the
 * other. The address is split once into the part that opens a connection and a prefix without
 * trailing slashes; request_target() then puts that prefix before each encoded path. The HTTP
 * client has its own encoding switched off, so targets must leave here fully encoded.
 */
#include "platform/database/rest_protocol.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace vorla::platform::database::rest {
namespace {

// Takes an unsigned char because isalnum is undefined for negative values, which bytes above 127
// could otherwise be.
bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

// Works byte by byte, so a character of several bytes becomes several escapes: C3 A9 gives
// "%C3%A9", and a space "%20".
std::string encode(std::string_view text) {
    std::string out;
    for (unsigned char c : text)
        out += unreserved(c) ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    return out;
}

bool valid_authority(std::string_view authority) {
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    return std::all_of(authority.begin(), authority.end(), [](unsigned char c) {
        // Brackets and colons admit IPv6 hosts such as "[::1]:9000"; the port is not checked as a
        // number.
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

} // namespace

std::string encode_path(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        // Splitting first is what keeps slashes: encode() would turn them into "%2F". "a b/c"
        // becomes "a%20b/c".
        out += encode(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return out;
        out += '/';
        start = slash + 1;
    }
}

std::string request_target(std::string_view base_path, std::string_view path, const std::optional<ChildQuery>& query) {
    auto target = fmt::format("{}/{}{}", base_path, encode_path(path), path_suffix);
    if (!query) return target;
    // The child name is quoted as JSON first and encoded second. Prefix "/v1", path "scores",
    // child "score" and limit 10 give "/v1/scores.json?orderBy=%22score%22&limitToFirst=10".
    target += "?orderBy=" + encode(nlohmann::json(query->order_by_child).dump());
    if (query->limit_to_first) target += fmt::format("&limitToFirst={}", *query->limit_to_first);
    return target;
}

std::optional<ServerUrl> parse_server_url(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    auto scheme = url.substr(0, scheme_end);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    auto rest = url.substr(scheme_end + 3);
    auto slash = rest.find('/');
    auto authority = rest.substr(0, slash);
    auto base = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (!valid_authority(authority) || base.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return ServerUrl{fmt::format("{}://{}", scheme, authority), std::string(base)};
}

} // namespace vorla::platform::database::rest
