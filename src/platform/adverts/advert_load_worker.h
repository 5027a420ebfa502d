#pragma once
#include <functional>
#include <memory>

namespace vorla::platform {

// Runs advert loads one after another off the main thread's current task, as a real SDK's
// network fetch would be. Two forms keep the same contract:
//   - jobs run one at a time, in the order they were submitted, never inside submit();
//   - jobs still queued when the worker is destroyed run before the destructor returns, so
//     every completion the main thread expects is posted.
// The desktop's (advert_load_worker.cpp) runs them on a thread of its own; the page's
// (web/advert_load_worker.cpp), which has no threads, as asynchronous calls of the browser's loop.
class AdvertLoadWorker {
public:
    AdvertLoadWorker();
    ~AdvertLoadWorker();
    AdvertLoadWorker(const AdvertLoadWorker&) = delete;
    AdvertLoadWorker& operator=(const AdvertLoadWorker&) = delete;

    void submit(std::function<void()> job);

private:
    struct Jobs;
    std::shared_ptr<Jobs> jobs_;
};

} // namespace vorla::platform
