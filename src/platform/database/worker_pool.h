#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace vorla::platform::database {

// A fixed set of threads working through a bounded queue. A job that finds the queue full,
// or the pool closed, is dropped at once (its `drop` runs on the submitting thread, or on the
// closing thread for jobs still waiting), so a dead network cannot pile up work or threads.
class WorkerPool {
public:
    struct Job {
        std::function<void(std::size_t worker)> run; // on a worker thread
        std::function<void(std::string_view why)> drop;
    };

    WorkerPool(std::size_t workers, std::size_t max_waiting);
    ~WorkerPool(); // close(), then waits for running jobs
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(Job job);
    // Drops every waiting job and refuses new ones; running jobs finish.
    void close();
    std::size_t workers() const { return threads_.size(); }

private:
    void work(std::size_t worker);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    std::size_t max_waiting_;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vorla::platform::database
