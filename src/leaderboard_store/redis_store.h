#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/redis_clock.h"
#include "leaderboard_store/redis_silence.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace vorla::leaderboard_store {

class RedisAsyncReads;

// Where Redis listens: redis://HOST[:PORT][/DB] or unix:///PATH[?db=DB].
struct RedisAddress {
    std::string host; // empty for a unix socket
    int port = 6379;
    std::string socket_path;
    int db = 0;
};
// Nothing, with `problem` set, when the URL is not of either form.
std::optional<RedisAddress> parse_redis_url(std::string_view url, std::string& problem);

// The leaderboard in Redis, for several servers over one Redis. Each record is a hash
// (name, score, the owner token's SHA-256, when the score was reached), ranks come from one
// sorted set per game (ties to who reached the score first: each member starts with that time), one hash per game maps
// each owner to its record and another each record to its name, and one hash the replays of the kept top. The top 100
// of each game is kept in Redis as one string that the write script rebuilds whenever the record it writes was or is in
// it, so a top read is one GET. Every write is one Lua script, so the owner check, the write and the kept top change in
// Redis as one step. Nothing is cached in this process: any server's read sees every acknowledged write. A Redis that
// cannot be reached makes each call fail with StoreUnavailable within `timeout`, and the next call connects again by
// itself. Safe from many threads: each call borrows one of a pool of connections.
class RedisStore final : public RecordStore {
public:
    // Throws StoreError when the URL is malformed; Redis need not be up yet. The calls that
    // do not wait share `pipelines` connections, each with a thread of its own.
    explicit RedisStore(std::string_view url, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000),
                        std::size_t pipelines = 1);
    ~RedisStore() override;
    RedisStore(const RedisStore&) = delete;
    RedisStore& operator=(const RedisStore&) = delete;

    WriteResult write(const RecordWrite& write) override;
    std::vector<StoredRecord> first_by_score(std::string_view app, std::int64_t limit) override;
    std::optional<StoredRecord> find(std::string_view app, std::string_view id) override;
    std::optional<std::string> replay(std::string_view app, std::string_view id, std::int64_t within) override;
    std::optional<std::uint64_t> version() override { return std::nullopt; }
    bool concurrent() const override { return true; }
    // Moves boards written by an older server (ties by id) over to ties by time, waiting as
    // long as that takes; for the start of the server. Throws StoreUnavailable when Redis
    // cannot be reached, and the first call that reaches it tries again.
    void prepare();
    // Whether boards written by an older server have been moved over (by prepare(), or the
    // first connection that reached Redis).
    bool boards_moved() const { return layout_checked_; }
    // Started on first use: `pipelines` threads, each with one connection of its own.
    AsyncReads* async_reads() override;

    struct Connection;

private:
    std::unique_ptr<Connection> borrow();
    void give_back(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connect();
    // Moves boards written before scores kept their time; the first connection of a store
    // that has not done so yet tries it too.
    void move_old_boards(Connection& connection, std::chrono::milliseconds wait);

    RedisAddress address_;
    std::string url_;
    std::chrono::milliseconds timeout_;
    std::size_t pipelines_;
    RedisSilence silence_{timeout_};
    RedisClock clock_{timeout_};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::atomic<bool> layout_checked_{false};
    std::once_flag async_started_;
    std::unique_ptr<RedisAsyncReads> async_; // last: stopped first
};

} // namespace vorla::leaderboard_store
