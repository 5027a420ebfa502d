/*
 * Turns the database's callback requests into calls that return their outcome, so a test reads
 * from top to bottom. Each wrapper gives await a lambda that starts one request with the
 * completion passed to it; await then waits on the queue and drains it on the calling thread. The
 * reference must deliver its completions through that same queue.
 */
#pragma once
#include "platform/core/main_thread_queue.h"
#include "platform/database/database_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace vorla::test {

// Issues one request, lets the queue settle and drains it as a frame would, and returns
// what the completion received. Fails the test when no completion arrived.
template <typename Outcome, typename Issue>
Outcome await(platform::MainThreadQueue& queue, Issue issue,
              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::optional<Outcome> got;
    issue([&got](const Outcome& outcome) { got = outcome; });
    EXPECT_TRUE(queue.settle(limit)) << "a completion did not arrive in time";
    queue.drain();
    EXPECT_TRUE(got.has_value()) << "the completion did not run";
    // The checks above are EXPECTs, since an ASSERT cannot be used in a function that returns a
    // value. After a failure the caller therefore goes on with a default-constructed Outcome.
    return got.value_or(Outcome{});
}

inline platform::database::WriteOutcome await_write(platform::MainThreadQueue& queue,
                                                    const platform::database::DatabaseReference& ref,
                                                    platform::database::ChildValues values) {
    // Capturing by reference is enough, because await calls the lambda once, before it returns.
    return await<platform::database::WriteOutcome>(
        queue, [&](auto done) { ref.update_children(std::move(values), std::move(done)); });
}

inline platform::database::ReadOutcome await_read(platform::MainThreadQueue& queue,
                                                  const platform::database::DatabaseReference& ref) {
    return await<platform::database::ReadOutcome>(queue, [&](auto done) { ref.get(std::move(done)); });
}

inline platform::database::ReadOutcome await_top(platform::MainThreadQueue& queue,
                                                 const platform::database::DatabaseReference& ref, std::int64_t count,
                                                 std::string child = "Score") {
    return await<platform::database::ReadOutcome>(
        queue, [&](auto done) { ref.order_by_child(child).limit_to_first(count).get(std::move(done)); });
}

} // namespace vorla::test
