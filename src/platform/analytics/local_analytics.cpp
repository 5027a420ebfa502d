#include "platform/analytics/local_analytics.h"

#include "platform/analytics/local_services.h"

namespace vorla::platform {

LocalAnalytics open_local_analytics(const LocalAnalyticsConfig& config, MainThreadQueue& queue, Log& log) {
    const auto folder = config.folder / "analytics";
    const auto journal = [&](const char* stem) { return std::make_shared<EventJournal>(folder, stem, log, config.limits); };
    auto design = journal("design");
    auto custom = journal("custom");
    auto tracker = journal("tracker");
    auto social = journal("social");

    LocalAnalytics services;
    services.design = make_local_design_events(design);
    services.custom = make_local_custom_events(custom);
    services.tracker = make_local_tracker(tracker);
    services.social = make_local_social_sdk(config.social_app_id, social, queue);
    if (!config.collector.url.empty()) {
        services.sender = std::make_unique<CollectorSender>(
            config.collector, std::vector<std::shared_ptr<EventJournal>>{design, custom, tracker, social}, queue, log);
    }
    return services;
}

} // namespace vorla::platform
