#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/redis_silence.h"
#include "leaderboard_store/redis_store.h"

#include <chrono>
#include <memory>
#include <string>

namespace vorla::leaderboard_store {

// Reads from Redis that hold no caller's thread: a thread of its own runs one connection
// through hiredis's asynchronous API, so the reads of many requests go out together
// (pipelined) and each reply is read as it comes. A read that has no answer within the
// timeout ends the connection, failing it and every read behind it as unavailable; the next
// read connects again.
class RedisAsyncReads final : public AsyncReads {
public:
    RedisAsyncReads(RedisAddress address, std::string url, std::chrono::milliseconds timeout, RedisSilence& silence);
    ~RedisAsyncReads() override; // fails what is still waiting
    RedisAsyncReads(const RedisAsyncReads&) = delete;
    RedisAsyncReads& operator=(const RedisAsyncReads&) = delete;

    void first_by_score(std::string_view app, std::int64_t limit, ReadDone done) override;
    void find(std::string_view app, std::string_view id, ReadDone done) override;

    struct Loop;

private:
    std::unique_ptr<Loop> loop_;
};

} // namespace vorla::leaderboard_store
