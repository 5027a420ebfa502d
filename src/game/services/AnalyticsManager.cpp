/*
 * Turns session, game and advert moments into short parameter lists and hands each list to
 * whichever of the custom, design and tracker services exist. Focus changes drive the session
 * events; the other senders are called from outside. Two clock marks, sincefocus and
 * sincelastgame, are restamped by the start and end senders, so a duration runs from the latest
 * mark. Play events pass a function that builds the list, advert events pass one finished list.
 */
#include "game/services/AnalyticsManager.h"

#include "game/rules/manager.h"
#include "platform/analytics/analytics_services.h"
#include "platform/analytics/event_json.h"

namespace vorla::game {

using vorla::platform::EventParams;

float AnalyticsManager::clock() const { return static_cast<float>(scene().time()); }

void AnalyticsManager::on_first_frame() {
    if (ctx.services.design) ctx.services.design->initialise();
    if (!ctx.services.social) return;
    ctx.services.social->initialise(guard_.wrap([this] { OnSocialInitialize(); }));
}

void AnalyticsManager::OnSocialInitialize() {
    // The callback arriving does not prove success, so the SDK's own state is checked before the
    // activation is recorded.
    if (!ctx.services.social || !ctx.services.social->is_initialised()) {
        ctx.write_log("Facebook; Failed to initialize");
        return;
    }
    ctx.write_log("Facebook; initialized");
    ctx.services.social->activate_app();
}

// Each return to the game opens a new session, so one launch can report several.
void AnalyticsManager::on_focus(bool focused) {
    if (focused) SendSessionStart();
    else SendSessionEnd();
}

void AnalyticsManager::SendSessionStart() {
    send_play_event([] { return EventParams{{"Session Start", 1.0f}}; });
    sincefocus = clock();
    ctx.write_log("Analytics Session Start Sent");
}

void AnalyticsManager::SendSessionEnd() {
    send_play_event([this] { return EventParams{{"Session End", 1.0f}, {"Session Duration", clock() - sincefocus}}; });
    // Restamped only after sending, because the duration is computed while the event goes out.
    // Focus gained at 12 s and lost at 50 s reports 38; restamping first would report about 0.
    sincefocus = clock();
    ctx.write_log("Analytics Session End Sent");
}

void AnalyticsManager::SendGameStart() {
    send_play_event([] { return EventParams{{"Starts", 1.0f}}; });
    sincelastgame = clock();
    ctx.write_log("Analytics Game Start Sent");
}

// Score and failreason are read from the manager during the call, so both must still hold the
// finished game's values.
void AnalyticsManager::SendGameEnd() {
    const manager* game = manager::ins();
    const float score = game ? static_cast<float>(game->score) : 0.0f;
    // Parameter values are numbers, so the reason goes into the name with a value of 1, which
    // gives each reason its own design event.
    const std::string reason = "Fail Reason - " + (game ? game->failreason : std::string());
    send_play_event([&] {
        return EventParams{
            {"Fails", 1.0f}, {"Fail Duration", clock() - sincelastgame}, {"Fail Score", score}, {reason, 1.0f}};
    });
    sincelastgame = clock();
    ctx.write_log("Analytics Game End Sent");
}

void AnalyticsManager::SendAdRequested() { send_advert_event("Admob AdRequest"); }
void AnalyticsManager::SendAdLoaded() { send_advert_event("Admob AdLoaded"); }
void AnalyticsManager::SendAdError() { send_advert_event("Admob AdError"); }
void AnalyticsManager::SendAdOpened() { send_advert_event("Admob AdOpened"); }
void AnalyticsManager::SendAdShown() { send_advert_event("Admob AdShown"); }

// Sessions and games: custom, design, tracker.
void AnalyticsManager::send_play_event(const ParamsSource& params) {
    send_custom(params());
    send_design(params());
    send_tracker(params());
}

// Adverts: design, custom, tracker.
void AnalyticsManager::send_advert_event(const std::string& name) {
    // Nothing here depends on the clock, so one list can serve all three services.
    const EventParams params{{name, 1.0f}};
    send_design(params);
    send_custom(params);
    send_tracker(params);
}

void AnalyticsManager::send_custom(const EventParams& params) {
    if (ctx.services.custom) ctx.services.custom->record(appName, params);
}

void AnalyticsManager::send_design(const EventParams& params) {
    if (!ctx.services.design) return;
    // The design service takes single values, so a game end becomes four records here.
    for (const auto& [name, value] : params) ctx.services.design->record(name, value);
}

void AnalyticsManager::send_tracker(const EventParams& params) {
    if (ctx.services.tracker) ctx.services.tracker->send(appName, vorla::platform::event_json(params));
}

} // namespace vorla::game
