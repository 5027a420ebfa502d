#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/redis_clock.h"
#include "leaderboard_store/redis_silence.h"
#include "leaderboard_store/redis_store.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vorla::leaderboard_store {

// Reads and writes to Redis that hold no caller's thread: each of `connections` threads of
// its own runs one connection through hiredis's asynchronous API, so the calls of many
// requests go out together (pipelined), in the order they came, and each reply is read as it
// comes. A calling thread keeps to one of them, so its calls reach Redis in the order it made
// them, and the work of turning replies into answers is shared out. A call that has no
// answer within the timeout ends its connection, failing it and every call behind it as
// unavailable (a write then may or may not have been made, as with a blocking call); the
// next call connects again.
class RedisAsyncReads final : public AsyncReads {
public:
    // `store` makes the writes that come before it has moved old boards over.
    RedisAsyncReads(RedisStore& store, const RedisAddress& address, const std::string& url,
                    std::chrono::milliseconds timeout, RedisSilence& silence, RedisClock& clock,
                    std::size_t connections);
    ~RedisAsyncReads() override; // fails what is still waiting
    RedisAsyncReads(const RedisAsyncReads&) = delete;
    RedisAsyncReads& operator=(const RedisAsyncReads&) = delete;

    void first_by_score(std::string_view app, std::int64_t limit, ReadDone done) override;
    void find(std::string_view app, std::string_view id, ReadDone done) override;
    void write(RecordWrite write, WriteDone done) override;

    struct Loop;

private:
    Loop& loop_of_caller();

    RedisStore& store_;
    std::vector<std::unique_ptr<Loop>> loops_;
};

} // namespace vorla::leaderboard_store
