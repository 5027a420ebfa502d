/*
 * Hands jobs from submitting threads to a fixed set of workers through one queue guarded by a
 * mutex. Callbacks run outside the lock, so a job may submit another without deadlock.
 */
#include "platform/database/worker_pool.h"

namespace vorla::platform::database {

WorkerPool::WorkerPool(std::size_t workers, std::size_t max_waiting) : max_waiting_(max_waiting) {
    // With no worker, accepted jobs would wait forever.
    if (workers == 0) workers = 1;
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

WorkerPool::~WorkerPool() {
    // Must precede the joins: idle workers leave their wait only when a job arrives or the pool is
    // closed.
    close();
    for (auto& t : threads_) t.join();
}

void WorkerPool::submit(Job job) {
    std::string_view refused;
    {
        std::lock_guard lock(mutex_);
        if (closed_) refused = "the database client is closed";
        else if (waiting_.size() >= max_waiting_) refused = "too many database requests are waiting";
        else waiting_.push_back(std::move(job));
    }
    if (!refused.empty()) {
        job.drop(refused); // NOLINT(bugprone-use-after-move): a refused job was never moved
        return;
    }
    wake_.notify_one();
}

void WorkerPool::close() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Emptying the queue under the lock ensures a job is either taken by a worker or dropped
        // here, not both. A second close finds nothing to drop.
        dropped.swap(waiting_);
    }
    wake_.notify_all();
    for (auto& job : dropped) job.drop("the database client is closed");
}

void WorkerPool::work(std::size_t worker) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
            // Checked before taking a job, as close() may have emptied the queue.
            if (closed_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        job.run(worker);
    }
}

} // namespace vorla::platform::database
