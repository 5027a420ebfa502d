#pragma once
#include "engine/ui.h"
#include "game/context.h"

#include <vector>

namespace vorla::game {

// A tile that leaves its place for a second and comes back for three, over and over: outer
// lanes slide outwards by a lane, the centre lane sinks. A meter counts each phase down.
class movingplatform : public GameComponent {
public:
    explicit movingplatform(Context& context) : GameComponent(context) {}

    std::vector<engine::GameObject*> meshes;
    engine::Image* meter = nullptr;

protected:
    void on_first_frame() override;

private:
    void determineposition();
    void processmeshes();
    engine::Routine movingroutine();
    engine::Tween move(bool away);

    int position = 0;
};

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

// Drains a tile's meter from full to empty over `time` seconds, one fixed step at a time.
engine::Routine startmeter(engine::Image* meter, float time, double fixed_step);

} // namespace vorla::game
