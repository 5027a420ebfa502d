#pragma once
#include "engine/ui.h"
#include "game/context.h"

namespace vorla::game {

// A tile that turns half a turn about its vertical axis every few seconds.
class turningplatform : public GameComponent {
public:
    explicit turningplatform(Context& context) : GameComponent(context) {}

    engine::Image* meter = nullptr;

protected:
    void on_first_frame() override { start("turningroutine", turningroutine()); }

private:
    engine::Routine turningroutine();
};

} // namespace vorla::game
