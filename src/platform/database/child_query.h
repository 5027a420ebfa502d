#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vorla::platform::database {

// An ordered, limited read of a path's children: order by the value of one child of each,
// keep the first `limit_to_first`.
struct ChildQuery {
    std::string order_by_child;
    std::optional<std::int64_t> limit_to_first;
};

} // namespace vorla::platform::database
