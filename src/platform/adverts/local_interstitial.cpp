/*
 * Carries one interstitial from load to close. load() has the worker decode the creative, or posts
 * a failure straight away when the source names a problem; both ways end in complete_load, which
 * fills the shared State. show() passes that creative to the presenter, and the opening and closed
 * events return through the same queue.
 */
#include "platform/adverts/local_interstitial.h"

#include "platform/adverts/advert_load_worker.h"
#include "platform/adverts/advert_presenter.h"
#include "platform/adverts/creative_file.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

namespace vorla::platform {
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
        // Each successful load earns one showing: show() refuses once shown is set, until a load
        // clears it here.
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
        queue_.post([state = state_, read = CreativeRead{nullptr, source_.problem}] { complete_load(*state, read); }, true);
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
    // Posted before present(), so opening is already queued when the presenter's callback posts
    // closed.
    queue_.post([state = state_] { raise(*state, state->opening); }, true);
    // The callback holds the State and not the handle, so it may run after the handle is gone.
    presenter_.present(state_->creative, [state = state_, &queue = queue_] {
        queue.post([state] { raise(*state, state->closed); });
    });
}

void LocalInterstitial::destroy() {
    // Queued tasks can keep the State alive, so its handlers and creative are let go here. A
    // second call changes nothing, so the destructor may follow an explicit destroy().
    auto& state = *state_;
    state.destroyed = true;
    state.loaded = nullptr;
    state.failed = nullptr;
    state.opening = nullptr;
    state.closed = nullptr;
    state.creative.reset();
}

} // namespace vorla::platform
