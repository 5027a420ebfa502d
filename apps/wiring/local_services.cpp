/*
 * Builds the services a run hands to the game and owns the objects behind them. The constructor
 * settles the install id, opens analytics, adverts and the database, puts tracing wrappers around
 * the first two, and fills services_ with plain pointers to the results. Copies from services()
 * hold the same pointers, so they must not be used after this object is gone.
 */
#include "wiring/local_services.h"

#include "platform/adverts/local_advert_sdk.h"
#include "platform/adverts/traced_advert_sdk.h"
#include "platform/analytics/local_analytics.h"
#include "platform/analytics/traced_services.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"

#include <fmt/format.h>

#include <random>

namespace vorla::app {

namespace {

// Renaming this key would give existing installs a new id, since the stored one would no longer be
// found.
constexpr const char* install_id_key = "analyticsinstallid";

// 128 random bits as 32 hex digits: nothing about the device or the player goes into it.
std::string new_install_id() {
    std::random_device device;
    std::string id;
    // Each draw is padded to eight digits, so 0x2a becomes "0000002a" and the id keeps its fixed
    // length.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", device());
    return id;
}

// An empty string counts as no id yet; a new one is stored at once.
std::string install_id_of(platform::SettingsStore& settings) {
    std::string id = settings.get_string(install_id_key);
    if (id.empty()) {
        id = new_install_id();
        settings.set_string(install_id_key, id);
    }
    return id;
}

} // namespace

LocalServices::LocalServices(const scene::ServiceData& data, const std::filesystem::path& data_folder,
                             const std::filesystem::path& assets, platform::MainThreadQueue& queue, platform::Log& log,
                             platform::Trace& trace, platform::SettingsStore& settings,
                             platform::AdvertPresenter& presenter, platform::OnScreenKeyboard* keyboard)
    : install_id_(install_id_of(settings)) {
    platform::LocalAnalyticsConfig analytics;
    analytics.folder = data_folder;
    analytics.social_app_id = data.socialappid;
    analytics.collector.url = data.collectorurl;
    analytics.collector.install_id = install_id_;
    auto local = platform::open_local_analytics(analytics, queue, log);
    // The wrapper takes over the service and goes back into the same slot, so later users reach it
    // through the trace.
    local.design = platform::traced(std::move(local.design), trace);
    local.custom = platform::traced(std::move(local.custom), trace);
    local.tracker = platform::traced(std::move(local.tracker), trace);
    local.social = platform::traced(std::move(local.social), trace);
    analytics_ = std::make_unique<platform::LocalAnalytics>(std::move(local));

    adverts_ = platform::traced(
        platform::make_local_advert_sdk({assets / "adverts", data.advertcreative}, queue, presenter, log), trace);

    platform::database::DatabaseConfig database;
    database.url = data.databaseurl;
    database.embedded_file = data_folder / "leaderboard.sqlite";
    database_ = platform::database::make_database_client(database, queue, settings, log);

    // Taken only after the wrapping; earlier pointers would bypass the trace.
    services_.design = analytics_->design.get();
    services_.custom = analytics_->custom.get();
    services_.tracker = analytics_->tracker.get();
    services_.social = analytics_->social.get();
    services_.adverts = adverts_.get();
    services_.database = database_.get();
    services_.keyboard = keyboard;
    services_.development_editor = data.developmenteditor;
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
LocalServices::~LocalServices() = default;

// Writes back the id this run already gave the collector, so the next launch finds the same one.
// Nothing is written if the store still has it.
void LocalServices::keep_install_id(platform::SettingsStore& settings) const {
    if (settings.get_string(install_id_key) != install_id_) settings.set_string(install_id_key, install_id_);
}

} // namespace vorla::app
