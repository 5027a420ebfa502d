// The page has no threads: each load runs as an asynchronous call of the browser's loop. The
// calls share the queue, so one that runs after the worker is gone finds it empty.
#include "platform/adverts/advert_load_worker.h"

#include <emscripten.h>

#include <deque>

namespace vorla::platform {

struct AdvertLoadWorker::Jobs {
    std::deque<std::function<void()>> queue;
};

AdvertLoadWorker::AdvertLoadWorker() : jobs_(std::make_shared<Jobs>()) {}

AdvertLoadWorker::~AdvertLoadWorker() {
    // Jobs not yet run finish now, so every completion the main thread expects is posted.
    while (!jobs_->queue.empty()) {
        auto job = std::move(jobs_->queue.front());
        jobs_->queue.pop_front();
        job();
    }
}

void AdvertLoadWorker::submit(std::function<void()> job) {
    jobs_->queue.push_back(std::move(job));
    emscripten_async_call(
        [](void* arg) {
            std::unique_ptr<std::shared_ptr<Jobs>> jobs(static_cast<std::shared_ptr<Jobs>*>(arg));
            if ((*jobs)->queue.empty()) return;
            auto next = std::move((*jobs)->queue.front());
            (*jobs)->queue.pop_front();
            next();
        },
        new std::shared_ptr<Jobs>(jobs_), 0);
}

} // namespace vorla::platform
