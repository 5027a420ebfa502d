#pragma once
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/context.h"
#include "game/rules/replay_recorder.h"

#include <cstdint>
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
    // The random seed of the game that runs or ran last, drawn when it started.
    std::uint64_t gameseed = 0;
    // The identity of the scene's tunables, which a replay names (set by the scene builder).
    std::uint64_t scenehash = 0;
    // The replay of the game that ended last, as base64 text.
    std::string gamereplay;
    // The replay of the best game played here, as base64 text: the one that backs the best
    // score a save sends. Set before the new best is saved.
    std::string lastreplay;

    void resetandstart();
    void startgame();
    void ballcollided(const std::string& type);
    void fell();
    // A drag that reaches the rules, in whole quarters of a reference pixel: it moves the
    // ball's steering target, and the running game's replay keeps it.
    void steer(int quarters);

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

    replay_recorder recorder_;
};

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
