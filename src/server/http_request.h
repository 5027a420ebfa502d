#pragma once
#include "leaderboard_store/tree_path.h"
#include "server/http_daemon.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorla::server {

struct DecodedPath {
    std::optional<std::string> path; // absent: refused
    std::string problem;
};

// Decodes %XX escapes in a request path. An encoded slash or NUL, or a broken escape, is
// refused: a decoded slash would make one segment into two behind every check.
DecodedPath decode_path(std::string_view raw);

// Decodes %XX escapes in a query value; nothing when an escape is broken.
std::optional<std::string> percent_decode(std::string_view text);

// The tree path of a decoded request path: "/Vorla/Users.json" gives "Vorla/Users". Nothing
// for a path that does not end in ".json".
std::optional<std::string> tree_path_of(std::string_view request_path);

struct QueryParams {
    std::optional<leaderboard_store::ChildQuery> query; // absent: a plain read
    std::string problem;                                // why the parameters were refused
};

// Reads orderBy="<child>" (a quoted JSON string) and limitToFirst=<n> from still-encoded
// pairs; any other parameter is refused.
QueryParams read_query_params(const HeaderList& params);

// Request text made safe for a log line: printable ASCII only, cut to `limit` bytes.
std::string printable(std::string_view text, std::size_t limit = 200);

} // namespace vorla::server
