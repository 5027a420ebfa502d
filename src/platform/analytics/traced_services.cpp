/*
 * Wraps each analytics service in a decorator of the same interface that records a call in the
 * trace and then passes the unchanged arguments on. Names and numbers reach the trace through the
 * same JSON text helpers the event data uses. The social SDK also gets a second record when its
 * initialisation completes, made by wrapping the caller's callback. Each decorator owns its
 * service but only refers to the trace.
 */
#include "platform/analytics/traced_services.h"

#include "platform/analytics/event_json.h"
#include "platform/core/trace.h"

namespace vorla::platform {
namespace {

using nlohmann::json;

// Through the event text, so 0.1f appears as 0.1 and not as the double nearest to it, and
// names that are not UTF-8 cannot break the trace writer.
json number(float value) { return json::parse(json_number(value)); }
json text(std::string_view value) { return json::parse(json_quote(value)); }

class TracedDesignEvents final : public DesignEvents {
public:
    TracedDesignEvents(std::unique_ptr<DesignEvents> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}

    void initialise() override {
        trace_.record("analytics", {{"service", "design"}, {"call", "initialise"}});
        inner_->initialise();
    }

    void record(std::string_view name, float value) override {
        // A whole value such as 1.0f is parsed back from "1", so the trace holds an integer, while
        // the wrapped service still gets the float.
        trace_.record("analytics", {{"service", "design"}, {"name", text(name)}, {"value", number(value)}});
        inner_->record(name, value);
    }

private:
    std::unique_ptr<DesignEvents> inner_;
    Trace& trace_;
};

class TracedCustomEvents final : public CustomEvents {
public:
    TracedCustomEvents(std::unique_ptr<CustomEvents> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}

    void record(std::string_view name, const EventParams& params) override {
        // Starting from an explicit array makes an event without parameters trace as [] and not as
        // null.
        json pairs = json::array();
        // Each parameter is its own two-element array, so b = 2, a = 1 gives [["b",2],["a",1]]:
        // the order and any repeated names survive, which an object would not ensure.
        for (const auto& [key, value] : params) pairs.push_back(json::array({text(key), number(value)}));
        trace_.record("analytics", {{"service", "custom"}, {"name", text(name)}, {"params", std::move(pairs)}});
        inner_->record(name, params);
    }

private:
    std::unique_ptr<CustomEvents> inner_;
    Trace& trace_;
};

class TracedTracker final : public Tracker {
public:
    TracedTracker(std::unique_ptr<Tracker> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}

    void send(std::string_view name, std::string_view data) override {
        trace_.record("analytics", {{"service", "tracker"}, {"name", text(name)}, {"data", text(data)}});
        inner_->send(name, data);
    }

private:
    std::unique_ptr<Tracker> inner_;
    Trace& trace_;
};

class TracedSocialSdk final : public SocialSdk {
public:
    TracedSocialSdk(std::unique_ptr<SocialSdk> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}

    void initialise(std::function<void()> on_done) override {
        trace_.record("social", {{"action", "initialise"}});
        // The completion may come after this decorator is gone; it then reports nothing.
        inner_->initialise([inner = std::weak_ptr<SocialSdk>(inner_), &trace = trace_, on_done = std::move(on_done)] {
            // The callback has no result argument, so "ok" is read from the service, which must
            // have updated its state before calling back. The trace is touched only if the service
            // still exists; a strong pointer here would keep the service alive as long as the
            // callback is stored.
            if (const auto sdk = inner.lock())
                trace.record("social", {{"action", "initialised"}, {"ok", sdk->is_initialised()}});
            // Outside the check above, so the caller's callback does not depend on the service
            // still being alive. An empty function is allowed and skipped.
            if (on_done) on_done();
        });
    }

    bool is_initialised() const override { return inner_->is_initialised(); }

    void activate_app() override {
        // Recorded before the service decides what to do, so the trace shows the call even when an
        // uninitialised SDK ignores it.
        trace_.record("social", {{"action", "activate_app"}});
        inner_->activate_app();
    }

private:
    // Shared only so that the completion callback can watch it through a weak pointer; the
    // decorator remains its lasting owner.
    std::shared_ptr<SocialSdk> inner_;
    Trace& trace_;
};

} // namespace

std::unique_ptr<DesignEvents> traced(std::unique_ptr<DesignEvents> service, Trace& trace) {
    return std::make_unique<TracedDesignEvents>(std::move(service), trace);
}

std::unique_ptr<CustomEvents> traced(std::unique_ptr<CustomEvents> service, Trace& trace) {
    return std::make_unique<TracedCustomEvents>(std::move(service), trace);
}

std::unique_ptr<Tracker> traced(std::unique_ptr<Tracker> service, Trace& trace) {
    return std::make_unique<TracedTracker>(std::move(service), trace);
}

std::unique_ptr<SocialSdk> traced(std::unique_ptr<SocialSdk> service, Trace& trace) {
    return std::make_unique<TracedSocialSdk>(std::move(service), trace);
}

} // namespace vorla::platform
