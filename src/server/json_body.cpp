#include "server/json_body.h"

#include <fmt/format.h>

namespace vorla::server {
namespace {

struct TooDeep {};

} // namespace

JsonBody parse_json_body(std::string_view text, int max_depth) {
    using Json = nlohmann::ordered_json;
    auto guard = [max_depth](int depth, Json::parse_event_t, Json&) {
        if (depth > max_depth) throw TooDeep{};
        return true;
    };
    try {
        return {Json::parse(text, guard), {}};
    } catch (const TooDeep&) {
        return {std::nullopt, fmt::format("the JSON is nested more than {} levels deep", max_depth)};
    } catch (const Json::parse_error& e) {
        return {std::nullopt, fmt::format("the body is not valid JSON: {}", e.what())};
    } catch (const Json::out_of_range&) {
        // A number past a double's range, such as 1e400: malformed input, not a server fault.
        return {std::nullopt, "the body holds a number beyond the range of a double"};
    }
}

} // namespace vorla::server
