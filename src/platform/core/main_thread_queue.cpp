/*
 * Passes tasks from any thread to the main thread through one locked list. expect() counts a
 * completion in, post() counts it out, and settle() sleeps until the count is zero.
 */
#include "platform/core/main_thread_queue.h"

namespace vorla::platform {

void MainThreadQueue::post(Task task, bool expected) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        queued_ = tasks_.size();
        // The test keeps an unannounced completion from wrapping the unsigned count.
        if (expected && outstanding_ > 0) --outstanding_;
    }
    posted_.notify_all();
}

void MainThreadQueue::expect() {
    std::lock_guard lock(mutex_);
    ++outstanding_;
}

std::size_t MainThreadQueue::drain() {
    if (queued_ == 0) return 0;
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        queued_ = 0;
    }
    // The lock is released by now, so a task may itself call post() without deadlock.
    for (auto& task : batch) task();
    return batch.size();
}

bool MainThreadQueue::settle(std::chrono::milliseconds limit) {
    // Nothing outstanding, the rule in most frames: no lock to take, no deadline to read.
    if (outstanding_ == 0) return true;
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, limit, [this] { return outstanding_ == 0; });
}

std::size_t MainThreadQueue::outstanding() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

} // namespace vorla::platform
