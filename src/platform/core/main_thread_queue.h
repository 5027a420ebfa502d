#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace vorla::platform {

// Completions of work done on other threads (database, adverts, analytics senders) are
// posted here and run on the main thread at the start of the next frame.
//
// Work that will post later announces itself with expect(); the headless backend calls
// settle() before each drain so that every completion lands in the frame right after the
// one that started it, which keeps a seeded run reproducible.
class MainThreadQueue {
public:
    using Task = std::function<void()>;

    // Any thread. A completion of expected work passes expected = true.
    void post(Task task, bool expected = false);

    // Main thread: announces one completion that another thread will post with expected = true.
    void expect();

    // Main thread: runs everything posted so far, in posting order. Tasks posted while
    // draining run at the next drain. Returns how many ran.
    std::size_t drain();

    // Waits until every expected completion has been posted, or the limit has passed.
    // Returns true when nothing is outstanding.
    bool settle(std::chrono::milliseconds limit);

    std::size_t outstanding() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Task> tasks_;
    // Changed only under the mutex; read without it by the main thread's frame, which most
    // often finds nothing queued and nothing outstanding.
    std::atomic<std::size_t> queued_{0};
    std::atomic<std::size_t> outstanding_{0};
};

} // namespace vorla::platform
