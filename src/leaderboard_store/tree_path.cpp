#include "leaderboard_store/tree_path.h"
#include "leaderboard_store/rules.h"

#include <fmt/format.h>

#include <vector>

namespace vorla::leaderboard_store {
namespace {

std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        // Empty parts are kept: "a//b" gives three and an empty path gives one, so stray slashes
        // are refused by is_safe_segment.
        parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

} // namespace

TreePath parse_tree_path(std::string_view path) {
    auto parts = split(path);
    for (auto part : parts)
        if (!rules::is_safe_segment(part)) return BadPath{"path segments are 1 to 64 of A-Z a-z 0-9 _ -"};
    bool replay = parts.size() == 4 && parts[3] == rules::replay_field;
    if (parts.size() < 2 || (parts.size() > 3 && !replay) || parts[1] != rules::records_segment)
        return UnknownPath{fmt::format("nothing is stored at \"{}\"; records live under <app>/Users", path)};
    if (parts.size() == 2) return CollectionPath{std::string(parts[0])};
    if (!rules::is_player_id(parts[2])) return BadPath{"a player id is 20 characters of A-Z a-z 0-9 _ -"};
    if (replay) return ReplayPath{std::string(parts[0]), std::string(parts[2])};
    return RecordPath{std::string(parts[0]), std::string(parts[2])};
}

} // namespace vorla::leaderboard_store
