#pragma once
#include "game/context.h"

namespace vorla::game {

// Sound effects by number. Until the mixer is wired in, it records what it was asked.
class soundmanager : public GameComponent, public SingleInstance<soundmanager> {
public:
    explicit soundmanager(Context& context) : GameComponent(context) {}
    ~soundmanager() override { withdraw(this); }

    void play(int value) { ctx.trace.record("sound", {{"index", value}}); }

protected:
    void on_create() override { publish_if_empty(this); }
};

} // namespace vorla::game
