#pragma once
#include "engine/component.h"
#include "game/context.h"

namespace vorla::game {

// Remembers the best score when a game begins (its object is the game panel, shown at each
// start), so the screens after it can tell whether the game set a new best.
class newbest_watch : public GameComponent {
public:
    explicit newbest_watch(Context& context) : GameComponent(context) {}
    bool newbest() const;

protected:
    void on_enable() override;

private:
    int bestbefore_ = 0;
    bool started_ = false;
};

} // namespace vorla::game
