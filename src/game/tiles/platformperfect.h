#pragma once
#include "game/tiles/platform.h"

#include <string>

namespace vorla::game {

// A tile with a marker that goes when the tile is landed on.
class platformperfect : public platform {
public:
    explicit platformperfect(Context& context) : platform(context) {}

    engine::GameObject* canvasobject = nullptr;

    void stepped(const std::string& type) override;
    void animate() override;
};

} // namespace vorla::game
