/*
 * Records advert calls and events in the trace while passing them on to a wrapped SDK. The SDK
 * decorator wraps each interstitial it creates; that wrapper sets its own forwarding handlers on
 * the inner handle once, and keeps the game's handlers in a shared block that the forwarders read
 * when an event arrives. A traced call is recorded before it is passed on, so whatever the inner
 * object does during the call comes after it in the trace.
 */
#include "platform/adverts/traced_advert_sdk.h"

#include "platform/core/trace.h"

namespace vorla::platform {
namespace {

using nlohmann::json;

// The game's handlers, shared with the forwarding handlers set on the wrapped handle, which
// may outlive this decorator by the length of a handler call.
struct Handlers {
    Interstitial::Event loaded;
    Interstitial::FailedEvent failed;
    Interstitial::Event opening;
    Interstitial::Event closed;
};

class TracedInterstitial final : public Interstitial {
public:
    TracedInterstitial(std::unique_ptr<Interstitial> inner, std::string ad_unit_id, Trace& trace)
        : inner_(std::move(inner)), ad_unit_id_(std::move(ad_unit_id)), trace_(trace) {
        // The forwarders are set whether or not the game sets a handler, so an event reaches the
        // trace even when nobody listens.
        inner_->on_loaded(forward("loaded", &Handlers::loaded));
        inner_->on_opening(forward("opening", &Handlers::opening));
        inner_->on_closed(forward("closed", &Handlers::closed));
        inner_->on_failed_to_load([handlers = handlers_, &trace](const std::string& reason) {
            trace.record("advert", {{"action", "failed"}, {"reason", reason}});
            // Called through a copy, as the handler may replace itself or destroy this decorator
            // while it runs.
            if (auto handler = handlers->failed) handler(reason);
        });
    }

    ~TracedInterstitial() override {
        // A handle dropped without destroy() still leaves a destroy event; after an explicit
        // destroy() no second one is added here.
        if (!destroyed_) destroy();
    }

    void on_loaded(Event handler) override { handlers_->loaded = std::move(handler); }
    void on_failed_to_load(FailedEvent handler) override { handlers_->failed = std::move(handler); }
    void on_opening(Event handler) override { handlers_->opening = std::move(handler); }
    void on_closed(Event handler) override { handlers_->closed = std::move(handler); }

    void load(const AdRequest& request) override {
        trace_.record("advert", {{"action", "load"}, {"ad_unit", ad_unit_id_}});
        inner_->load(request);
    }

    void show() override {
        trace_.record("advert", {{"action", "show"}});
        inner_->show();
    }

    void destroy() override {
        trace_.record("advert", {{"action", "destroy"}});
        destroyed_ = true;
        inner_->destroy();
    }

private:
    // Builds the forwarder for an event without arguments; which picks the member of Handlers to
    // call. The lambda captures the shared block and the trace, not this. It keeps only the action
    // pointer, so action must be a string literal or live as long.
    Event forward(const char* action, Event Handlers::*which) {
        return [handlers = handlers_, &trace = trace_, action, which] {
            trace.record("advert", {{"action", action}});
            if (auto handler = (*handlers).*which) handler();
        };
    }

    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    std::unique_ptr<Interstitial> inner_;
    std::string ad_unit_id_;
    Trace& trace_;
    bool destroyed_ = false;
};

class TracedAdvertSdk final : public AdvertSdk {
public:
    TracedAdvertSdk(std::unique_ptr<AdvertSdk> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}

    void set_ios_pause_on_background(bool pause) override { inner_->set_ios_pause_on_background(pause); }

    void initialise(std::string_view app_id) override {
        trace_.record("advert", {{"action", "initialise"}, {"app_id", app_id}});
        inner_->initialise(app_id);
    }

    std::unique_ptr<Interstitial> create_interstitial(std::string_view ad_unit_id) override {
        // The view is copied into a string because load() needs the id later.
        return std::make_unique<TracedInterstitial>(inner_->create_interstitial(ad_unit_id), std::string(ad_unit_id),
                                                    trace_);
    }

private:
    std::unique_ptr<AdvertSdk> inner_;
    Trace& trace_;
};

} // namespace

std::unique_ptr<AdvertSdk> traced(std::unique_ptr<AdvertSdk> sdk, Trace& trace) {
    return std::make_unique<TracedAdvertSdk>(std::move(sdk), trace);
}

} // namespace vorla::platform
