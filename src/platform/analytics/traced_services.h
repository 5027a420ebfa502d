#pragma once
#include "platform/analytics/analytics_services.h"

#include <memory>

namespace vorla::platform {

class Trace;

// Decorators for the headless trace: each call is recorded, then handed to the wrapped
// service. Event "analytics" with
//   design:  {"service":"design","name":N,"value":V}  and {"service":"design","call":"initialise"}
//   custom:  {"service":"custom","name":N,"params":[[name,value],...]}  (a list keeps the order)
//   tracker: {"service":"tracker","name":N,"data":D}
// and event "social" with "action": "initialise", "initialised" (with "ok") and "activate_app".
// Numbers are written as their shortest float text reads (1, 12.5, 0.1; null for NaN and
// infinities). The trace must outlive the decorators.
std::unique_ptr<DesignEvents> traced(std::unique_ptr<DesignEvents> service, Trace& trace);
std::unique_ptr<CustomEvents> traced(std::unique_ptr<CustomEvents> service, Trace& trace);
std::unique_ptr<Tracker> traced(std::unique_ptr<Tracker> service, Trace& trace);
std::unique_ptr<SocialSdk> traced(std::unique_ptr<SocialSdk> service, Trace& trace);

} // namespace vorla::platform
