/*
 * Hands touches to the manager, which ignores them during a game, and horizontal drags to its
 * ball.
 */
#include "game/rules/input.h"

#include "game/ball/ball.h"
#include "game/rules/manager.h"

namespace vorla::game {

void input::on_pointer_down() { manager::ins()->resetandstart(); }

void input::on_drag(engine::Vec2 delta) { manager::ins()->ball->drag(delta.x); }

} // namespace vorla::game
