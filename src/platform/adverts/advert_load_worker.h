#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vorla::platform {

// Runs advert loads one after another on its own thread, off the main thread as a real
// SDK's network fetch would be. Jobs still queued when it is destroyed are run first, so
// every completion the main thread expects is posted.
class AdvertLoadWorker {
public:
    AdvertLoadWorker();
    ~AdvertLoadWorker();
    AdvertLoadWorker(const AdvertLoadWorker&) = delete;
    AdvertLoadWorker& operator=(const AdvertLoadWorker&) = delete;

    void submit(std::function<void()> job);

private:
#ifdef __EMSCRIPTEN__
    // The page has no threads: each job runs as an asynchronous call of the browser's loop.
    struct Pending;
    std::shared_ptr<Pending> pending_;
#else
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> jobs_;
    std::jthread thread_; // last: it stops before the queue it reads goes away
#endif
};

} // namespace vorla::platform
