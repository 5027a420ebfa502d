#pragma once
#include "engine/render.h"
#include "engine/trigger_shape.h"
#include "game/context.h"

#include <array>

namespace vorla::game {

// The player's ball: hops forward row by row, follows the steering target sideways, and
// plays its fate when a game ends.
class ball : public GameComponent {
public:
    explicit ball(Context& context) : GameComponent(context) {}

    float position = 0; // steering target x
    engine::Material* ballmaterial = nullptr;
    engine::MeshRenderer* ballrenderer = nullptr;
    engine::GameObject* balltransform = nullptr;
    // Between the ball object and its body, at the ball's foot: the landing's look-only squash
    // scales it, so neither the collider nor the fates' swelling of the body feel it.
    engine::GameObject* squash_pivot = nullptr;
    // How far below the ball's position its drawn foot sits (on the tiles' top), in world
    // units, whatever the ball object's own stretch: the pivot is kept there.
    float footdrop = 0;
    std::array<engine::GameObject*, 2> particleobjects{};
    std::array<engine::Color, 2> ballcolors{};
    // The physics collider through which the tiles see the ball.
    engine::TriggerShape* contact = nullptr;

    void startjump();
    void jump();
    void drag(float newposition);
    engine::Routine dragroutine();

    void resetball();
    void fell();
    void timeout();
    void spiked();
    void activateboost(bool value);

protected:
    void on_first_frame() override { resetball(); }
    void on_update() override { placefoot(); }

private:
    void bounce();
    void squash();
    void placefoot();
    void stopjump();
    engine::Routine jumproutine();
    void stopball();
    void fadeandswell(const char* state);
};

} // namespace vorla::game
