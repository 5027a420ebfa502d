#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vorla::platform {

// An event's parameters: named numbers in the order the game lists them. The order is part
// of the event (it fixes the order of the members in the event data text), so this is a list
// and not a map. Names may be any text.
using EventParams = std::vector<std::pair<std::string, float>>;

} // namespace vorla::platform
