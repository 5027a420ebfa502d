#pragma once
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/context.h"

#include <string>

namespace vorla::game {

class ball;
class mapgenerator;

// The game-rules controller: one game's state (score, the row the ball heads for, the
// boost meter, whether a game is active, why the last one ended), the start and end of a
// game, each landing's score and next hop, and the play count and best score on the device.
class manager : public GameComponent, public SingleInstance<manager> {
public:
    explicit manager(Context& context) : GameComponent(context) {}
    ~manager() override { withdraw(this); }

    // Scene references.
    game::ball* ball = nullptr;
    engine::GameObject* cam = nullptr;
    game::mapgenerator* mapgenerator = nullptr;

    int platformid = 1;
    int nextplatformincrease = 1;
    float platformzdistance = 10;
    float platformxdistance = 5;
    float jumpseconds = 0.5f;
    float dragsensitivity = 10;
    std::string state = "Jumping";
    int score = 0;
    float boost = 100;
    bool gameactive = false;
    int level = 1;
    float jumptimedecrease = 0;
    bool boostactivated = false;
    bool boostwarning = false;
    std::string failreason;
    float platformsizeduration = 0;

    void resetandstart();
    void startgame();
    void ballcollided(const std::string& type);
    void fell();

protected:
    void on_create() override { publish_if_empty(this); }
    void on_first_frame() override;

private:
    void reset();
    void nextplatform();
    void endgame();
    void scoremanagement();
    void spiked();
    void timeout();

    // Landing handlers.
    void normal();
    void booster();
    void perfect();
    void mover();
    void large();
    void small();
    void turnspike();

    engine::Routine startboost();
    void boostswitch();
};

// The touch surface: a touch asks for a new game, and every drag moves the steering target.
class input : public engine::Widget, public engine::PointerHandler {
public:
    void on_pointer_down() override;
    void on_drag(engine::Vec2 delta) override;
};

} // namespace vorla::game
