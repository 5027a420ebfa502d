/*
 * Sets up the services a game runs with: analytics, adverts and a database client, built from the
 * scene's service data and owned by this object. Analytics and adverts are wrapped with the trace
 * before they are handed out. The game gets plain pointers through services_, which is filled
 * last, once its targets exist.
 */
#include "app/local_services.h"

#include "platform/adverts/local_advert_sdk.h"
#include "platform/adverts/traced_advert_sdk.h"
#include "platform/analytics/local_analytics.h"
#include "platform/analytics/traced_services.h"
#include "platform/database/database_client.h"

namespace vorla::app {

LocalServices::LocalServices(const scene::ServiceData& data, const std::filesystem::path& data_folder,
                             const std::filesystem::path& assets, platform::MainThreadQueue& queue,
                             platform::Log& log, platform::Trace& trace, platform::SettingsStore& settings,
                             platform::AdvertPresenter& presenter, platform::OnScreenKeyboard* keyboard) {
    platform::LocalAnalyticsConfig analytics;
    analytics.folder = data_folder;
    analytics.social_app_id = data.socialappid;
    analytics.collector.url = data.collectorurl;
    auto local = platform::open_local_analytics(analytics, queue, log);
    // Each part is moved into its wrapper, which then takes its place, so local holds only traced
    // parts when it is stored.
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

    // These pointers own nothing and must not outlive this object. They are taken after the
    // wrapping and the move, so they reach the traced parts; keyboard is passed on as given, null
    // included.
    services_.design = analytics_->design.get();
    services_.custom = analytics_->custom.get();
    services_.tracker = analytics_->tracker.get();
    services_.social = analytics_->social.get();
    services_.adverts = adverts_.get();
    services_.database = database_.get();
    services_.keyboard = keyboard;
    services_.development_editor = data.developmenteditor;
}

LocalServices::~LocalServices() = default;

} // namespace vorla::app
