#include "game/rules/input.h"

#include "game/ball/ball.h"
#include "game/rules/manager.h"
#include "replay/replay.h"

#include <cmath>

namespace vorla::game {

void input::on_pointer_down() {
    carry_ = 0;
    manager::ins()->resetandstart();
}

// The rules take drags in whole quarters of a reference pixel, so that a replay holds each
// one exactly in a byte or two; what is left over joins the gesture's next movement, so the
// gesture as a whole moves the target as far as the finger went.
void input::on_drag(engine::Vec2 delta) {
    carry_ += delta.x / replay::drag_quantum;
    const float whole = std::round(carry_);
    carry_ -= whole;
    if (whole != 0) manager::ins()->steer(static_cast<int>(whole));
}

} // namespace vorla::game
