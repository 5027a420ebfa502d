#include "platform/database/reply_outcome.h"
#include "platform/database/query_order.h"
#include "platform/database/value_json.h"

#include <fmt/format.h>

namespace vorla::platform::database {
namespace {

Fault refusal(const Reply& reply) {
    // Only the database's own no is final. A server in trouble or too busy, or a gateway or a
    // network's sign-in page that answers in its place, may let the same request through later.
    const bool refused = reply.status >= 400 && reply.status < 500 && reply.status != 408 && reply.status != 429;
    const bool later = !refused;
    const auto& body = reply.body;
    auto error = body.is_object() && body.contains("error") && body["error"].is_string()
                     ? body["error"].get<std::string>()
                     : std::string(later ? "the database is not available" : "the database refused the request");
    return Fault{fmt::format("{} ({})", error, reply.status), later ? Fault::Kind::broken : Fault::Kind::refused};
}

} // namespace

WriteOutcome write_outcome(const Reply& reply) {
    if (!reply.ok()) return {refusal(reply)};
    return {};
}

ReadOutcome read_outcome(const Reply& reply, const std::string& path, const std::optional<ChildQuery>& query) {
    if (!reply.ok()) return {refusal(reply), {}};
    auto snapshot = snapshot_from_json(last_segment(path), reply.body);
    if (query) snapshot = in_query_order(std::move(snapshot), *query);
    return {std::nullopt, std::move(snapshot)};
}

nlohmann::ordered_json update_body(const ChildValues& values) {
    auto body = nlohmann::ordered_json::object();
    // The whole path is one member name, slashes included; no nested objects are built.
    for (const auto& [path, value] : values) body[path] = to_json(value);
    return body;
}

std::string last_segment(const std::string& path) {
    auto slash = path.rfind('/');
    // "scores/week" gives "week"; a path ending in a slash gives an empty key.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace vorla::platform::database
