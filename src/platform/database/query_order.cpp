#include "platform/database/query_order.h"

#include <algorithm>

namespace vorla::platform::database {

Snapshot in_query_order(Snapshot result, const ChildQuery& query) {
    auto& children = result.children();
    auto before = [&](const Snapshot& a, const Snapshot& b) {
        int c = compare_values(a.child(query.order_by_child).value(), b.child(query.order_by_child).value());
        // The leaderboard ranks a tie by who reached the score first, which only its Rank shows.
        if (c == 0 && a.has_child("Rank") && b.has_child("Rank"))
            c = compare_values(a.child("Rank").value(), b.child("Rank").value());
        return c != 0 ? c < 0 : a.key() < b.key();
    };
    std::sort(children.begin(), children.end(), before);
    if (query.limit_to_first) {
        auto keep = static_cast<std::size_t>(std::max<std::int64_t>(*query.limit_to_first, 0));
        if (keep < children.size()) children.resize(keep);
    }
    return result;
}

} // namespace vorla::platform::database
