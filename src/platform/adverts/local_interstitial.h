#pragma once
#include "platform/adverts/advert_creative.h"
#include "platform/adverts/advert_sdk.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::platform {

class AdvertLoadWorker;
class AdvertPresenter;
class Log;
class MainThreadQueue;

// Where a load finds its creative: the file, or why there is none to load.
struct CreativeSource {
    std::filesystem::path file;
    std::string problem; // non-empty: every load fails with this reason
};

// The local SDK's interstitial. Its state is shared with the completions it has posted, so
// a completion that arrives after destroy() (or after the handle is gone) finds it
// destroyed and raises nothing.
class LocalInterstitial final : public Interstitial {
public:
    LocalInterstitial(CreativeSource source, std::shared_ptr<AdvertLoadWorker> worker, MainThreadQueue& queue,
                      AdvertPresenter& presenter, Log& log);
    ~LocalInterstitial() override;

    void on_loaded(Event handler) override { state_->loaded = std::move(handler); }
    void on_failed_to_load(FailedEvent handler) override { state_->failed = std::move(handler); }
    void on_opening(Event handler) override { state_->opening = std::move(handler); }
    void on_closed(Event handler) override { state_->closed = std::move(handler); }

    void load(const AdRequest& request) override;
    void show() override;
    void destroy() override;

    struct State {
        Event loaded;
        FailedEvent failed;
        Event opening;
        Event closed;
        std::shared_ptr<const AdvertCreative> creative; // set once loaded
        bool shown = false;
        bool destroyed = false;
    };

private:
    CreativeSource source_;
    std::shared_ptr<AdvertLoadWorker> worker_;
    MainThreadQueue& queue_;
    AdvertPresenter& presenter_;
    Log& log_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace vorla::platform
