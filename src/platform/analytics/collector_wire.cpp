// What both forms of the sender put on the wire: the batch body and the collector address.
#include "platform/analytics/collector_sender.h"
#include "platform/analytics/event_json.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace vorla::platform {

std::string collector_batch_body(std::string_view service, std::string_view install_id,
                                 const std::vector<std::string>& lines) {
    return fmt::format(R"({{"service":{},"install":{},"events":[{}]}})", json_quote(service), json_quote(install_id),
                       fmt::join(lines, ","));
}

std::optional<CollectorUrl> parse_collector_url(std::string_view url) {
    const bool printable =
        std::all_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
    if (!printable) return std::nullopt;
    std::size_t scheme_end = 0;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.starts_with(scheme)) scheme_end = scheme.size();
    }
    if (scheme_end == 0) return std::nullopt;
    const std::size_t path_start = std::min(url.find('/', scheme_end), url.size());
    const std::string_view host = url.substr(scheme_end, path_start - scheme_end);
    // A user:password@ part is refused: it would put a secret in the scene file and the log.
    if (host.empty() || host.front() == ':' || host.find('@') != std::string_view::npos) return std::nullopt;
    const std::string_view path = path_start < url.size() ? url.substr(path_start) : std::string_view("/");
    return CollectorUrl{std::string(url.substr(0, path_start)), std::string(path)};
}

} // namespace vorla::platform
