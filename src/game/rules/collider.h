#pragma once
#include "game/context.h"

#include <array>
#include <string>

namespace vorla::game {

class platform;

// Sits on a tile's trigger volume: when the ball enters, the tile reacts and reports its
// landing type, a landing sound plays and the landing effect shows at the ball.
class collider : public GameComponent {
public:
    explicit collider(Context& context) : GameComponent(context) {}

    game::platform* platform = nullptr;
    std::string type;
    engine::GameObject* particleeffectobject = nullptr;
    std::array<int, 2> soundrange{0, 1};

protected:
    void on_trigger_enter(engine::TriggerShape& other) override;

private:
    // On a tile split into halves the ball's sphere touches both near the middle; only the
    // half under the ball's centre counts, so one of the two must stand aside.
    bool ball_centre_over_other_half(const engine::TriggerShape& ball) const;
};

} // namespace vorla::game
