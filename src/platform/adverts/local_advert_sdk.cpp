#include "platform/adverts/local_advert_sdk.h"

#include "platform/adverts/advert_load_worker.h"
#include "platform/adverts/creative_file.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vorla::platform {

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

namespace {

using State = LocalInterstitial::State;

// Handlers are called through a copy: one may destroy the handle, and with it the original.
template <typename Handler, typename... Args>
void raise(const State& state, const Handler& handler, const Args&... args) {
    if (state.destroyed) return;
    if (auto copy = handler) copy(args...);
}

void complete_load(State& state, const CreativeRead& read) {
    if (read.creative && !state.destroyed) {
        state.creative = read.creative;
        state.shown = false;
        raise(state, state.loaded);
    } else if (!read.creative) {
        raise(state, state.failed, read.error);
    }
}

} // namespace

LocalInterstitial::LocalInterstitial(CreativeSource source, std::shared_ptr<AdvertLoadWorker> worker,
                                     MainThreadQueue& queue, AdvertPresenter& presenter, Log& log)
    : source_(std::move(source)), worker_(std::move(worker)), queue_(queue), presenter_(presenter), log_(log) {}

LocalInterstitial::~LocalInterstitial() { destroy(); }

void LocalInterstitial::load(const AdRequest&) {
    if (state_->destroyed) return;
    queue_.expect();
    if (!source_.problem.empty()) {
        queue_.post([state = state_, read = CreativeRead{nullptr, source_.problem}] { complete_load(*state, read); },
                    true);
        return;
    }
    // The job hands its state on to the completion, so that the state is only ever let go
    // of on the main thread.
    worker_->submit([state = state_, file = source_.file, &queue = queue_]() mutable {
        auto read = read_creative(file);
        queue.post([state = std::move(state), read = std::move(read)] { complete_load(*state, read); }, true);
    });
}

void LocalInterstitial::show() {
    if (state_->destroyed) return;
    if (!state_->creative || state_->shown) {
        log_.write("Adverts: show() without a loaded advert; nothing is shown");
        return;
    }
    state_->shown = true;
    queue_.expect();
    queue_.post([state = state_] { raise(*state, state->opening); }, true);
    presenter_.present(state_->creative,
                       [state = state_, &queue = queue_] { queue.post([state] { raise(*state, state->closed); }); });
}

void LocalInterstitial::destroy() {
    auto& state = *state_;
    state.destroyed = true;
    state.loaded = nullptr;
    state.failed = nullptr;
    state.opening = nullptr;
    state.closed = nullptr;
    state.creative.reset();
}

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
    LocalAdvertSdk(const LocalAdvertConfig& config, MainThreadQueue& queue, AdvertPresenter& presenter, Log& log)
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

std::unique_ptr<AdvertSdk> make_local_advert_sdk(const LocalAdvertConfig& config, MainThreadQueue& queue,
                                                 AdvertPresenter& presenter, Log& log) {
    return std::make_unique<LocalAdvertSdk>(config, queue, presenter, log);
}

} // namespace vorla::platform
