#pragma once
#include "engine/math.h"
#include "game/context.h"

namespace vorla::game {

// Trails the ball at a fixed height: forward with it, partly sideways, smoothed each
// fixed step; it stops tracking a ball that has dropped far below the track.
class camerafollow : public GameComponent {
public:
    explicit camerafollow(Context& context) : GameComponent(context) {}

    engine::GameObject* player = nullptr;
    float positionease = 0.1f;
    engine::Vec3 playerposition{0};
    engine::Vec3 offsetposition{0};

protected:
    void on_fixed_update() override;
};

} // namespace vorla::game
