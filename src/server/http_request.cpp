#include "server/http_request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace vorla::server {
namespace {

std::optional<std::int64_t> read_count(const std::string& text) {
    // Nine digits at most: anything longer is far past any limit and must not overflow.
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), digit)) return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::optional<std::string> tree_path_of(std::string_view request_path) {
    constexpr std::string_view suffix = ".json";
    if (request_path.size() < suffix.size() + 1 || request_path.front() != '/' ||
        request_path.substr(request_path.size() - suffix.size()) != suffix)
        return std::nullopt;
    return std::string(request_path.substr(1, request_path.size() - suffix.size() - 1));
}

QueryParams read_query_params(const httplib::Params& params) {
    if (params.empty()) return {};
    platform::database::ChildQuery child_query;
    for (const auto& [name, value] : params) {
        if (name == "orderBy") {
            auto child = nlohmann::json::parse(value, nullptr, false);
            if (!child.is_string()) return {std::nullopt, "orderBy takes a quoted child name, as orderBy=\"Score\""};
            child_query.order_by_child = child.get<std::string>();
        } else if (name == "limitToFirst") {
            child_query.limit_to_first = read_count(value);
            if (!child_query.limit_to_first) return {std::nullopt, "limitToFirst takes a whole number"};
        } else {
            return {std::nullopt, "only orderBy and limitToFirst are understood"};
        }
    }
    return {child_query, {}};
}

std::string printable(std::string_view text, std::size_t limit) {
    std::string out(text.substr(0, limit));
    for (auto& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

} // namespace vorla::server
