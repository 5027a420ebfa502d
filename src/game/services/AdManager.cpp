#include "game/services/AdManager.h"

#include "game/services/AnalyticsManager.h"

namespace vorla::game {

namespace {
constexpr int asks_per_showing = 5;
constexpr int seconds_before_showing = 660;
constexpr double show_delay = 0.75;

AnalyticsManager* analytics() { return AnalyticsManager::ins(); }
} // namespace

AdManager::~AdManager() {
    // The handlers point at this component: nothing may be raised once it is gone.
    if (interstitial) interstitial->destroy();
    withdraw(this);
}

void AdManager::on_first_frame() {
    if (ctx.services.android) deviceId = 1;
    Initialize();
    AskForVideo();
    start("TimeCounterRoutine", TimeCounterRoutine());
}

void AdManager::Initialize() {
    ctx.write_log("INITIALIZING ADMOB");
    vorla::platform::AdvertSdk* sdk = ctx.services.adverts;
    if (!sdk) return;
    sdk->set_ios_pause_on_background(true);
    sdk->initialise(appIds[deviceId]);
}

void AdManager::AskForVideo() {
    if (videoIsReady) {
        start("ShowVideoRoutine", ShowVideoRoutine());
        return;
    }
    if (analytics()) analytics()->SendAdRequested();
    LoadVideo();
}

void AdManager::LoadVideo() {
    ctx.write_log("LOADING ADMOB");
    if (ctx.services.development_editor || !ctx.services.adverts) return;
    // A load still pending starts over: its handle raises nothing once destroyed.
    if (interstitial) interstitial->destroy();
    interstitial = ctx.services.adverts->create_interstitial(adUnitIds[deviceId]);
    subscribe(*interstitial);
    interstitial->load(vorla::platform::AdRequest{});
}

void AdManager::subscribe(vorla::platform::Interstitial& advert) {
    advert.on_loaded([this] { OnVideoLoaded(); });
    advert.on_failed_to_load([this](const std::string& reason) { OnVideoError(reason); });
    advert.on_opening([this] { OnVideoOpened(); });
    advert.on_closed([this] { OnVideoShown(); });
}

engine::Routine AdManager::ShowVideoRoutine() {
    ++counter;
    if (counter < asks_per_showing) co_return;
    // Not reset here: once the device has run long enough, the next ready ask shows.
    if (ctx.get_int("timeCounter") < seconds_before_showing) co_return;
    counter = 0;
    co_await engine::wait_seconds(show_delay);
    if (interstitial) interstitial->show();
}

// Whole waits of game time, so the total runs a little behind the wall clock and stands
// still while the game is paused.
engine::Routine AdManager::TimeCounterRoutine() {
    for (;;) {
        co_await engine::wait_seconds(1.0);
        ctx.set_int("timeCounter", ctx.get_int("timeCounter") + 1);
    }
}

void AdManager::OnVideoLoaded() {
    if (analytics()) analytics()->SendAdLoaded();
    videoIsReady = true;
}

// The reason is the SDK's own; the game only counts the failure. The next ask loads again.
void AdManager::OnVideoError(const std::string& /*reason*/) {
    ctx.write_log("INTERSTITIALS ERROR");
    if (analytics()) analytics()->SendAdError();
}

void AdManager::OnVideoOpened() {
    if (analytics()) analytics()->SendAdOpened();
}

// The advert was closed: report it and load the next one at once.
void AdManager::OnVideoShown() {
    ctx.write_log("INTERSTITIALS SHOWN");
    if (analytics()) analytics()->SendAdShown();
    videoIsReady = false;
    AskForVideo();
}

} // namespace vorla::game
