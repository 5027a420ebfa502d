#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorla::platform {

// A collector address split the way the HTTP client takes it.
struct CollectorUrl {
    std::string origin; // "http://host:port"
    std::string path;   // "/collect", "/" when the address names none
};

// Accepts only http:// and https:// addresses with a host and no spaces or control characters.
std::optional<CollectorUrl> parse_collector_url(std::string_view url);

} // namespace vorla::platform
