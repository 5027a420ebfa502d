#pragma once
#include "platform/database/child_query.h"

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorla::server {

// The tree path of a request path: "/Vorla/Users.json" gives "Vorla/Users". Nothing for a
// path that does not end in ".json".
std::optional<std::string> tree_path_of(std::string_view request_path);

struct QueryParams {
    std::optional<platform::database::ChildQuery> query;   // absent: a plain read
    std::string problem;                                  // why the parameters were refused
};

// Reads orderBy="<child>" (a quoted JSON string) and limitToFirst=<n>; any other parameter
// is refused.
QueryParams read_query_params(const httplib::Params& params);

// Request text made safe for a log line: printable ASCII only, cut to `limit` bytes.
std::string printable(std::string_view text, std::size_t limit = 200);

} // namespace vorla::server
