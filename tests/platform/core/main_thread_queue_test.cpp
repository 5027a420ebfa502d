/*
 * Checks how posted tasks and expected completions move through the queue. Tasks wait until drain
 * runs them in posting order on the calling thread. Separately, expect raises a count that a post
 * with true as its second argument lowers, and settle waits for that count to reach zero without
 * running a task.
 */
#include "platform/core/main_thread_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace vorla::test {
using namespace vorla::platform;
namespace {

using namespace std::chrono_literals;

TEST(MainThreadQueue, TasksFromAnotherThreadRunAtDrainOnTheDrainingThreadInOrder) {
    MainThreadQueue queue;
    std::vector<int> order;
    std::vector<std::thread::id> ran_on;
    std::thread worker([&] {
        // Each task copies i, since the loop variable is long gone when the drain runs it.
        for (int i = 0; i < 200; ++i)
            queue.post([&, i] {
                order.push_back(i);
                ran_on.push_back(std::this_thread::get_id());
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the drain";

    EXPECT_EQ(queue.drain(), 200u);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    for (auto id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainThreadQueue, ATaskPostedWhileDrainingRunsAtTheNextDrain) {
    MainThreadQueue queue;
    int second = 0;
    // A drain takes the tasks present when it starts, so one that posts again cannot keep it going
    // forever.
    queue.post([&] { queue.post([&] { ++second; }); });
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(second, 1);
}

TEST(MainThreadQueue, SettleWaitsForEveryExpectedCompletion) {
    MainThreadQueue queue;
    std::vector<int> done;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        queue.expect();
        workers.emplace_back([&, i] {
            // Delays of 0, 5, 10 and 15 ms make settle wait past the first completion.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * i));
            queue.post([&, i] { done.push_back(i); }, true);
        });
    }
    EXPECT_TRUE(queue.settle(10s));
    EXPECT_EQ(queue.outstanding(), 0u);
    // All four tasks are still queued after settle. They touch done on this thread, so it needs no
    // lock.
    EXPECT_EQ(queue.drain(), 4u);
    for (auto& w : workers) w.join();
    std::sort(done.begin(), done.end()); // the workers race each other
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3}));
}

TEST(MainThreadQueue, SettleGivesUpOnACompletionThatNeverComes) {
    MainThreadQueue queue;
    queue.expect();
    queue.expect();
    queue.post([] {}, true);
    queue.post([] {}); // not an expected completion: it settles nothing
    EXPECT_FALSE(queue.settle(20ms));
    // Two expected less one completion leaves one, while the drain below still runs both posted
    // tasks.
    EXPECT_EQ(queue.outstanding(), 1u);
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_TRUE(MainThreadQueue{}.settle(0ms)) << "nothing expected, nothing to wait for";
}

} // namespace
} // namespace vorla::test
