#pragma once
#include "game/context.h"

namespace vorla::game {

// Interstitial adverts. Until the advert SDK is wired in, it records the asks.
class AdManager : public GameComponent, public SingleInstance<AdManager> {
public:
    explicit AdManager(Context& context) : GameComponent(context) {}
    ~AdManager() override { withdraw(this); }

    void AskForVideo() { ctx.trace.record("advert", {{"action", "ask"}}); }

protected:
    void on_create() override { publish(this); }
};

} // namespace vorla::game
