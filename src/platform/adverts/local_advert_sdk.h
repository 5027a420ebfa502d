#pragma once
#include "platform/adverts/advert_sdk.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::platform {

class AdvertPresenter;
class Log;
class MainThreadQueue;

struct LocalAdvertConfig {
    std::filesystem::path folder; // where the house creatives are (assets/adverts)
    std::string creative;         // a PNG file name in that folder; empty: no advert to load
};

// The advert SDK as the device can have it: every interstitial is the house advert. A load
// reads and decodes the creative on a worker thread and posts its completion to the queue
// as expected work; it fails when the ad unit id is empty, no creative is configured, the
// name is more than a file name, or the file cannot be decoded. Shown adverts go to the
// presenter. The queue, presenter and log must outlive the SDK and every interstitial.
std::unique_ptr<AdvertSdk> make_local_advert_sdk(const LocalAdvertConfig& config, MainThreadQueue& queue,
                                                 AdvertPresenter& presenter, Log& log);

} // namespace vorla::platform
