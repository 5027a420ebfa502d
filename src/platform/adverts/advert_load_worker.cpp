/*
 * Runs submitted jobs on one thread, which takes them from the front of a mutex-guarded queue
 * until the destructor requests a stop and joins it.
 */
#include "platform/adverts/advert_load_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vorla::platform {

struct AdvertLoadWorker::Jobs {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<std::function<void()>> queue;
    std::jthread thread; // last: it stops before the queue it reads goes away

    void run(std::stop_token stop) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                // A stop request also ends this wait, but the thread leaves only on an empty
                // queue: with two jobs left, both still run.
                wake.wait(lock, stop, [this] { return !queue.empty(); });
                if (queue.empty()) return; // stopped, and nothing left to finish
                job = std::move(queue.front());
                queue.pop_front();
            }
            // The mutex is released by now, so submit() isn't held up by a long job and a job may
            // call it.
            job();
        }
    }
};

AdvertLoadWorker::AdvertLoadWorker() : jobs_(std::make_shared<Jobs>()) {
    jobs_->thread = std::jthread([jobs = jobs_.get()](std::stop_token stop) { jobs->run(stop); });
}

AdvertLoadWorker::~AdvertLoadWorker() {
    jobs_->thread.request_stop();
    if (jobs_->thread.joinable()) jobs_->thread.join();
}

void AdvertLoadWorker::submit(std::function<void()> job) {
    {
        std::lock_guard lock(jobs_->mutex);
        jobs_->queue.push_back(std::move(job));
    }
    jobs_->wake.notify_one();
}

} // namespace vorla::platform
