#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/analytics/local_services.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>

namespace vorla::platform {
namespace {

class LocalSocialSdk final : public SocialSdk {
public:
    LocalSocialSdk(std::string app_id, std::shared_ptr<EventJournal> journal, MainThreadQueue& queue)
        : app_id_(std::move(app_id)), journal_(std::move(journal)), queue_(queue) {}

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

std::unique_ptr<SocialSdk> make_local_social_sdk(std::string app_id, std::shared_ptr<EventJournal> journal,
                                                 MainThreadQueue& queue) {
    return std::make_unique<LocalSocialSdk>(std::move(app_id), std::move(journal), queue);
}

} // namespace vorla::platform
