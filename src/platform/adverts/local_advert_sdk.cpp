#include "platform/adverts/local_advert_sdk.h"

#include "platform/adverts/advert_load_worker.h"
#include "platform/adverts/local_interstitial.h"
#include "platform/core/log.h"

#include <fmt/format.h>

namespace vorla::platform {
namespace {

// The creative's name comes from scene data: it may name a file in the folder and nothing
// else, so no path is built from it that leads out of the folder.
CreativeSource creative_source(const LocalAdvertConfig& config) {
    const std::string& name = config.creative;
    if (name.empty()) return {{}, "no house advert creative is configured"};
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return {{}, fmt::format("the creative \"{}\" is not a plain file name", name)};
    }
    return {config.folder / name, {}};
}

class LocalAdvertSdk final : public AdvertSdk {
public:
    LocalAdvertSdk(LocalAdvertConfig config, MainThreadQueue& queue, AdvertPresenter& presenter, Log& log)
        : source_(creative_source(config)), queue_(queue), presenter_(presenter), log_(log) {}

    // Nothing for the option to act on: no part of a local advert runs apart from the
    // game's own window, which already stops with the game in the background.
    void set_ios_pause_on_background(bool) override {}

    // Creatives are local files: nothing to fetch or register. An empty id is accepted, as
    // the real SDK gets it, but said once, since a build with it serves no real adverts.
    void initialise(std::string_view app_id) override {
        if (app_id.empty() && !warned_) log_.write("Adverts: no application id is configured");
        warned_ = warned_ || app_id.empty();
    }

    std::unique_ptr<Interstitial> create_interstitial(std::string_view ad_unit_id) override {
        CreativeSource source = ad_unit_id.empty() ? CreativeSource{{}, "no ad unit id is configured"} : source_;
        return std::make_unique<LocalInterstitial>(std::move(source), worker_, queue_, presenter_, log_);
    }

private:
    CreativeSource source_;
    MainThreadQueue& queue_;
    AdvertPresenter& presenter_;
    Log& log_;
    bool warned_ = false;
    std::shared_ptr<AdvertLoadWorker> worker_ = std::make_shared<AdvertLoadWorker>();
};

} // namespace

std::unique_ptr<AdvertSdk> make_local_advert_sdk(LocalAdvertConfig config, MainThreadQueue& queue,
                                                 AdvertPresenter& presenter, Log& log) {
    return std::make_unique<LocalAdvertSdk>(std::move(config), queue, presenter, log);
}

} // namespace vorla::platform
