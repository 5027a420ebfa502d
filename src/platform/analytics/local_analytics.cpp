#include "platform/analytics/local_analytics.h"

#include "platform/analytics/event_json.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>

namespace vorla::platform {
namespace {

class LocalDesignEvents final : public DesignEvents {
public:
    explicit LocalDesignEvents(std::shared_ptr<EventJournal> journal) : journal_(std::move(journal)) {}
    // The sender may still hold the journal: what it holds in memory is settled here.
    ~LocalDesignEvents() override { journal_->close(); }

    // Nothing needs setting up on the device; the line marks where a launch's events begin.
    void initialise() override { journal_->append(R"("action":"initialise")"); }

    void record(std::string_view name, float value) override {
        journal_->append(fmt::format(R"("name":{},"value":{})", json_quote(name), json_number(value)));
    }

private:
    std::shared_ptr<EventJournal> journal_;
};

class LocalCustomEvents final : public CustomEvents {
public:
    explicit LocalCustomEvents(std::shared_ptr<EventJournal> journal) : journal_(std::move(journal)) {}
    // The sender may still hold the journal: what it holds in memory is settled here.
    ~LocalCustomEvents() override { journal_->close(); }

    void record(std::string_view name, const EventParams& params) override {
        journal_->append(fmt::format(R"("name":{},"params":{})", json_quote(name), event_json(params)));
    }

private:
    std::shared_ptr<EventJournal> journal_;
};

class LocalTracker final : public Tracker {
public:
    explicit LocalTracker(std::shared_ptr<EventJournal> journal) : journal_(std::move(journal)) {}
    // The sender may still hold the journal: what it holds in memory is settled here.
    ~LocalTracker() override { journal_->close(); }

    void send(std::string_view name, std::string_view data) override {
        journal_->append(fmt::format(R"("name":{},"data":{})", json_quote(name), json_quote(data)));
    }

private:
    std::shared_ptr<EventJournal> journal_;
};

class LocalSocialSdk final : public SocialSdk {
public:
    LocalSocialSdk(std::string app_id, std::shared_ptr<EventJournal> journal, MainThreadQueue& queue)
        : app_id_(std::move(app_id)), journal_(std::move(journal)), queue_(queue) {}
    ~LocalSocialSdk() override { journal_->close(); }

    void initialise(std::function<void()> on_done) override {
        // Completes like the real SDK: later, on the main thread. The task holds the state
        // weakly, so an SDK destroyed in the meantime is left alone.
        queue_.expect();
        queue_.post(
            [state = std::weak_ptr<State>(state_), ok = !app_id_.empty(), on_done = std::move(on_done)] {
                const auto alive = state.lock();
                if (!alive) return;
                alive->initialised = alive->initialised || ok;
                if (on_done) on_done();
            },
            true);
    }

    bool is_initialised() const override { return state_->initialised; }

    void activate_app() override {
        if (!state_->initialised) return; // not set up: there is no app to activate
        journal_->append(fmt::format(R"("action":"activate_app","app_id":{})", json_quote(app_id_)));
    }

private:
    struct State {
        bool initialised = false;
    };

    std::string app_id_;
    std::shared_ptr<EventJournal> journal_;
    MainThreadQueue& queue_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

LocalAnalytics open_local_analytics(const LocalAnalyticsConfig& config, MainThreadQueue& queue, Log& log) {
    const auto folder = config.folder / "analytics";
    const auto journal = [&](const char* stem) {
        return std::make_shared<EventJournal>(folder, stem, log, config.limits);
    };
    auto design = journal("design");
    auto custom = journal("custom");
    auto tracker = journal("tracker");
    auto social = journal("social");

    LocalAnalytics services;
    services.design = std::make_unique<LocalDesignEvents>(design);
    services.custom = std::make_unique<LocalCustomEvents>(custom);
    services.tracker = std::make_unique<LocalTracker>(tracker);
    services.social = std::make_unique<LocalSocialSdk>(config.social_app_id, social, queue);
    if (!config.collector.url.empty()) {
        services.sender = std::make_unique<CollectorSender>(
            config.collector, std::vector<std::shared_ptr<EventJournal>>{design, custom, tracker, social}, queue, log);
    }
    return services;
}

} // namespace vorla::platform
