#pragma once
#include "game/context.h"

#include <string>

namespace vorla::game {

// Session, game and advert events. Until the services are wired in, it records the calls.
class AnalyticsManager : public GameComponent, public SingleInstance<AnalyticsManager> {
public:
    explicit AnalyticsManager(Context& context) : GameComponent(context) {}
    ~AnalyticsManager() override { withdraw(this); }

    std::string appName = "Vorla";

    void SendGameStart() { note("SendGameStart"); }
    void SendGameEnd() { note("SendGameEnd"); }
    void SendAdRequested() { note("SendAdRequested"); }
    void SendAdLoaded() { note("SendAdLoaded"); }
    void SendAdError() { note("SendAdError"); }
    void SendAdOpened() { note("SendAdOpened"); }
    void SendAdShown() { note("SendAdShown"); }

protected:
    void on_create() override { publish_if_empty(this); }

private:
    void note(const char* call) { ctx.trace.record("analytics", {{"service", "pending"}, {"name", call}}); }
};

} // namespace vorla::game
