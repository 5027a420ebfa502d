#pragma once
#include "engine/component.h"

namespace vorla::game {

// Shows `cover` (a "turn it upright" card over everything, which takes every touch) while
// the screen is wider than tall: the portrait layout has no room there, so the game asks
// for the phone to be turned, or the window to be made taller, instead of shrinking to a
// strip. The platform holds the game's clock meanwhile.
class portrait_cover : public engine::Component {
public:
    engine::GameObject* cover = nullptr;

protected:
    void on_first_frame() override { follow(); }
    void on_update() override { follow(); }

private:
    void follow();
};

} // namespace vorla::game
