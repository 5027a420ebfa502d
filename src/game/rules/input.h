#pragma once
#include "engine/ui.h"

namespace vorla::game {

// The touch surface: a touch asks for a new game, and every drag moves the steering target.
class input : public engine::Widget, public engine::PointerHandler {
public:
    void on_pointer_down() override;
    void on_drag(engine::Vec2 delta) override;

private:
    // The part of the gesture's movement not yet handed on: less than half a quantum.
    float carry_ = 0;
};

} // namespace vorla::game
