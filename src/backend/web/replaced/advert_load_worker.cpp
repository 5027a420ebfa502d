// The browser form of the advert load worker: no threads in the page, so each load runs as
// an asynchronous call of the browser's event loop, after the frame that asked for it.
#include "platform/adverts/advert_load_worker.h"

#include <emscripten.h>

namespace vorla::platform {

struct AdvertLoadWorker::Pending {
    std::deque<std::function<void()>> jobs;

    void run_next() {
        if (jobs.empty()) return;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
    }
};

AdvertLoadWorker::AdvertLoadWorker() : pending_(std::make_shared<Pending>()) {}

AdvertLoadWorker::~AdvertLoadWorker() {
    // Jobs not yet run finish now, so every completion the main thread expects is posted.
    while (!pending_->jobs.empty()) pending_->run_next();
}

void AdvertLoadWorker::submit(std::function<void()> job) {
    pending_->jobs.push_back(std::move(job));
    // The call owns a reference, so a worker destroyed meanwhile leaves nothing dangling.
    auto run_one = [](void* arg) {
        auto* pending = static_cast<std::shared_ptr<Pending>*>(arg);
        (*pending)->run_next();
        delete pending;
    };
    emscripten_async_call(run_one, new std::shared_ptr<Pending>(pending_), 0);
}

} // namespace vorla::platform
