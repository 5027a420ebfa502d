#pragma once
#include "engine/component.h"

namespace vorla::game {

// The tutorial's finger: slides its widget from side to side while shown, the drag that
// steers the ball.
class finger_swipe : public engine::Component {
public:
    float span = 200;     // reference pixels either side of the middle
    float seconds = 0.8f; // one way

protected:
    void on_enable() override;
    void on_disable() override;
};

} // namespace vorla::game
