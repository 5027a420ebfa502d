#pragma once
#include "platform/analytics/analytics_services.h"
#include "platform/analytics/collector_sender.h"
#include "platform/analytics/event_journal.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::platform {

class Log;
class MainThreadQueue;

struct LocalAnalyticsConfig {
    std::filesystem::path folder; // the user's data folder; journals go in its "analytics" folder
    std::string social_app_id;    // empty: the social SDK fails to initialise
    CollectorOptions collector;   // empty url: events stay on this device
    JournalLimits limits;
};

// The three analytics services and the social SDK as the device keeps them, with the
// journals' sender when a collector is set. The sender is declared last, so it stops first.
// Each call becomes one line of its service's journal:
//   design:  {"name":...,"value":...}, and {"action":"initialise"} when initialised
//   custom:  {"name":...,"params":{...}} with the parameters in the order given
//   tracker: {"name":...,"data":"..."}
//   social:  {"action":"activate_app","app_id":...}
// The social SDK's initialisation succeeds when an app id is configured; its completion is
// posted to the queue as expected work, so the callback runs at the next drain, and an SDK
// destroyed before then never calls it.
struct LocalAnalytics {
    std::unique_ptr<DesignEvents> design;
    std::unique_ptr<CustomEvents> custom;
    std::unique_ptr<Tracker> tracker;
    std::unique_ptr<SocialSdk> social;
    std::unique_ptr<CollectorSender> sender;
};

// Journals: "design", "custom", "tracker" and "social" (.jsonl) in folder/analytics.
LocalAnalytics open_local_analytics(const LocalAnalyticsConfig& config, MainThreadQueue& queue, Log& log);

} // namespace vorla::platform
