#pragma once
#include "platform/adverts/advert_sdk.h"

#include <memory>

namespace vorla::platform {

class Trace;

// A decorator for the headless trace: event "advert" with "action" one of "initialise"
// (with "app_id"), "load" (with "ad_unit"), "loaded", "failed" (with "reason"), "show",
// "opening", "closed" and "destroy". Calls are recorded as they are made, events as they
// are handled on the main thread. The trace must outlive the SDK and its interstitials.
std::unique_ptr<AdvertSdk> traced(std::unique_ptr<AdvertSdk> sdk, Trace& trace);

} // namespace vorla::platform
