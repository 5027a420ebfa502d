#pragma once
#include "engine/ui.h"
#include "game/context.h"

namespace vorla::game {

// The overlay new players see: it fades away by itself and stops showing once the best
// score is above 250.
class Tutorial : public GameComponent {
public:
    explicit Tutorial(Context& context) : GameComponent(context) {}

    engine::OpacityGroup* canvasGroup = nullptr;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    engine::Routine FingerAnimationRoutine();
};

} // namespace vorla::game
