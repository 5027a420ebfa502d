#pragma once
#include <string>
#include <vector>

namespace vorla::engine {
class GameObject;
}

namespace vorla::game {

// One row of the track: its tiles in lane order, and side objects that go with it.
struct platformdata {
    std::vector<engine::GameObject*> subplatforms;
    std::vector<engine::GameObject*> sides;
};

// One tile kind's entry in a chance table.
struct platformobjectsdata {
    std::string platformname;
    float startchance = 0;
    float chance = 0;
    float change = 0;
    float chanceplacement = 0;
    int requiredscore = 0;
};

} // namespace vorla::game
