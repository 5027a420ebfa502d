#pragma once
#include "platform/database/database_client.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorla::platform::database::rest {

// The header that carries the install token on writes.
inline constexpr const char* token_header = "X-Vorla-Token";
inline constexpr std::string_view path_suffix = ".json";

// Percent-encodes every byte outside A-Z a-z 0-9 - _ . ~ in each segment; slashes stay.
std::string encode_path(std::string_view path);

// "/<path>.json" plus, for a query, "?orderBy=%22<child>%22&limitToFirst=<n>".
std::string request_target(std::string_view base_path, std::string_view path, const std::optional<ChildQuery>& query);

// A server address split for the HTTP client: "http://host:port" and a path prefix
// ("" or "/prefix"). Only http and https, no user name, query or fragment.
struct ServerUrl {
    std::string scheme_host_port;
    std::string base_path;
};
std::optional<ServerUrl> parse_server_url(std::string_view url);

} // namespace vorla::platform::database::rest
