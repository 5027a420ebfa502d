#pragma once
#include "engine/animation.h"
#include "engine/routine.h"
#include "engine/trigger_shape.h"
#include "engine/ui.h"
#include "game/context.h"

#include <string>
#include <vector>

namespace vorla::game {

// A tile of the track: drops into place when created, and when the ball lands on it plays
// its animation, switches its trigger volumes off and reports its landing type.
class platform : public GameComponent {
public:
    explicit platform(Context& context) : GameComponent(context) {}

    engine::Animation* animation = nullptr;
    std::vector<engine::TriggerShape*> colliders;

    virtual void stepped(const std::string& type);
    virtual void animate();

protected:
    void on_first_frame() override;
    void switchoff();
};

// Drains a tile's meter from full to empty over `time` seconds, one fixed step at a time.
engine::Routine startmeter(engine::Image* meter, float time, double fixed_step);

} // namespace vorla::game
