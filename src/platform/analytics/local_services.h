#pragma once
#include "platform/analytics/custom_events.h"
#include "platform/analytics/design_events.h"
#include "platform/analytics/social_sdk.h"
#include "platform/analytics/tracker.h"

#include <memory>
#include <string>

namespace vorla::platform {

class EventJournal;
class MainThreadQueue;

// The services as the device keeps them: each call becomes one line of its journal.
//   design:  {"name":...,"value":...}, and {"action":"initialise"} when initialised
//   custom:  {"name":...,"params":{...}} with the parameters in the order given
//   tracker: {"name":...,"data":"..."}
//   social:  {"action":"activate_app","app_id":...}
std::unique_ptr<DesignEvents> make_local_design_events(std::shared_ptr<EventJournal> journal);
std::unique_ptr<CustomEvents> make_local_custom_events(std::shared_ptr<EventJournal> journal);
std::unique_ptr<Tracker> make_local_tracker(std::shared_ptr<EventJournal> journal);

// Initialisation succeeds when an app id is configured. Its completion is posted to the
// queue as expected work, so the callback runs at the next drain; a social SDK destroyed
// before then never calls it.
std::unique_ptr<SocialSdk> make_local_social_sdk(std::string app_id, std::shared_ptr<EventJournal> journal,
                                                 MainThreadQueue& queue);

} // namespace vorla::platform
