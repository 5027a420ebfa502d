/*
 * Checks a pool that runs jobs on a fixed number of threads behind a bounded waiting line. A job
 * is a pair of callbacks: one does the work and receives the worker's index, the other receives
 * the reason when the job is dropped.
 */
#include "platform/database/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <set>

namespace vorla::test {
using namespace vorla::platform::database;
namespace {

TEST(WorkerPool, RunsEveryJobOnItsFixedWorkers) {
    // Guards the two sets, which both workers fill; ran is atomic because the waiting loop reads
    // it without the lock.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<std::size_t> workers;
    std::atomic<int> ran{0};
    {
        // The bound of 1000 exceeds the 200 jobs, so none may be dropped however slowly they run.
        WorkerPool pool(2, 1000);
        for (int i = 0; i < 200; ++i)
            pool.submit({[&](std::size_t worker) {
                             std::lock_guard lock(mutex);
                             threads.insert(std::this_thread::get_id());
                             workers.insert(worker);
                             ++ran;
                         },
                         [](std::string_view why) { FAIL() << why; }});
        while (ran < 200) std::this_thread::yield();
    }
    // One thread is also acceptable, as a single worker may happen to take every job.
    EXPECT_LE(threads.size(), 2u);
    EXPECT_TRUE(std::all_of(workers.begin(), workers.end(), [](auto w) { return w < 2; }));
}

TEST(WorkerPool, DropsWorkPastTheQueueBoundAndWorkWaitingAtClose) {
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> started;
    std::vector<std::string> dropped;
    std::atomic<int> ran{0};
    auto job = [&](bool first) {
        return WorkerPool::Job{[&, first](std::size_t) {
                                   // Only the first job signals, since setting a promise twice
                                   // throws.
                                   if (first) started.set_value();
                                   released.wait();
                                   ++ran;
                               },
                               [&](std::string_view why) { dropped.emplace_back(why); }};
    };
    {
        WorkerPool pool(1, 2);
        pool.submit(job(true));
        started.get_future().wait(); // the worker is busy; two may wait, the fourth is refused
        pool.submit(job(false));
        pool.submit(job(false));
        pool.submit(job(false));
        // Read straight after submit, so the refusal must be reported before submit returns.
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_NE(dropped[0].find("too many"), std::string::npos);

        pool.close();
        // The two waiting jobs are dropped by the time close returns, making 1 + 2 = 3. The
        // running job is still blocked here, so a close that waited for it would hang the test.
        ASSERT_EQ(dropped.size(), 3u);
        EXPECT_NE(dropped[2].find("closed"), std::string::npos);
        pool.submit(job(false));
        EXPECT_EQ(dropped.size(), 4u);
        // Has to precede the end of the scope: the running job waits for it, and the check of ran
        // relies on the pool's destructor waiting for that job.
        release.set_value();
    }
    EXPECT_EQ(ran, 1) << "the running job finishes; the waiting ones never run";
}

} // namespace
} // namespace vorla::test
