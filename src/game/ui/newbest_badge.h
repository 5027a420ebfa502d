#pragma once
#include "engine/component.h"
#include "game/ui/newbest_watch.h"

namespace vorla::game {

// A "new best" badge: each time its object is shown it shows `face` only after a game that
// beat the best it started with, and pulses it.
class newbest_badge : public engine::Component {
public:
    const newbest_watch* watch = nullptr;
    engine::GameObject* face = nullptr;

protected:
    void on_enable() override;
    void on_disable() override;
};

} // namespace vorla::game
