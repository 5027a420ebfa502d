#pragma once
#include "engine/ui.h"
#include "game/context.h"

namespace vorla::game {

// A short cover at the start of every game after the first. A reset puts the ball back at
// the start at once while the camera glides back over the rebuilt track (its tiles still
// dropping in); the veil, in the background's colour, hides the first moments of the glide
// and lifts to show the track as the camera settles. Its object is the game panel.
class restart_veil : public GameComponent {
public:
    explicit restart_veil(Context& context) : GameComponent(context) {}

    engine::Image* veil = nullptr;
    float holdseconds = 0.25f;
    float fadeseconds = 0.3f;

protected:
    void on_enable() override;

private:
    engine::Routine liftroutine();
    bool first_ = true;
};

} // namespace vorla::game
