/*
 * Runs queued jobs in submission order on one thread, with mutex_ guarding jobs_ and wake_
 * signalling new work.
 */
#include "platform/adverts/advert_load_worker.h"

namespace vorla::platform {

AdvertLoadWorker::AdvertLoadWorker() : thread_([this](std::stop_token stop) { run(stop); }) {}

AdvertLoadWorker::~AdvertLoadWorker() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void AdvertLoadWorker::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void AdvertLoadWorker::run(std::stop_token stop) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // A stop request also ends the wait; jobs still queued are then taken one per pass
            // before the return.
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (jobs_.empty()) return; // stopped, and nothing left to finish
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run with the lock released, so submit() need not wait for a job.
        job();
    }
}

} // namespace vorla::platform
