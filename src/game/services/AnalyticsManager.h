#pragma once
#include "game/context.h"
#include "game/services/lifetime_guard.h"
#include "platform/analytics/analytics_services.h"

#include <functional>
#include <memory>
#include <string>

namespace vorla::game {

// Reports play sessions, games and advert events. Each event goes to the custom-event
// service, the design-event service (one event per parameter) and the attribution tracker
// (the parameters as JSON text); a missing service is skipped. On its first frame it also
// initialises the design-event service and the social SDK, which records an app activation.
class AnalyticsManager : public GameComponent, public SingleInstance<AnalyticsManager> {
public:
    explicit AnalyticsManager(Context& context) : GameComponent(context) {}
    ~AnalyticsManager() override { withdraw(this); }

    // Names every custom and tracker event; also the leaderboard's root in the database.
    std::string appName = "Vorla";

    void SendSessionStart();
    void SendSessionEnd();
    void SendGameStart();
    void SendGameEnd();
    void SendAdRequested();
    void SendAdLoaded();
    void SendAdError();
    void SendAdOpened();
    void SendAdShown();

protected:
    void on_create() override { publish_if_empty(this); }
    void on_first_frame() override;
    void on_focus(bool focused) override;

private:
    // Builds the parameter list afresh for each service, so a duration is read from the
    // clock at the moment that service is called.
    using ParamsSource = std::function<vorla::platform::EventParams()>;

    void send_play_event(const ParamsSource& params);
    void send_advert_event(const std::string& name);
    void send_custom(const vorla::platform::EventParams& params);
    void send_design(const vorla::platform::EventParams& params);
    void send_tracker(const vorla::platform::EventParams& params);
    void OnSocialInitialize();
    float clock() const;

    float sincefocus = 0;
    float sincelastgame = 0;
    LifetimeGuard guard_; // the social SDK's callback may come after this component is gone
};

} // namespace vorla::game
