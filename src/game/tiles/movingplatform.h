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
    void on_reuse() override { position = 0; }

private:
    void determineposition();
    void processmeshes();
    engine::Routine movingroutine();
    engine::Tween move(bool away);

    int position = 0;
};

} // namespace vorla::game
