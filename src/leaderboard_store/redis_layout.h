#pragma once
// How the leaderboard is laid out in Redis and how its replies read, shared by the blocking
// store and the reads that do not wait.
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisReply;

namespace vorla::leaderboard_store::redis_layout {

// How many records of each board Redis keeps as one string.
inline constexpr std::int64_t kept_top = rules::max_query_limit;

std::string key_prefix(std::string_view app);
std::string top_key(std::string_view app);

// A Lua script as EVAL takes it, and the SHA-1 EVALSHA names it by.
struct Script {
    std::string text;
    std::string digest;
};
// Rebuilds a board's kept top: KEYS scores, names, top; ARGV the bound. Returns its text.
const Script& rebuild_top_script();
// One record: KEYS the record, scores; ARGV the id.
const Script& find_script();
// The commands that run those two scripts: EVALSHA by digest, or EVAL with the text when
// `whole` (Redis has forgotten the script, or is sure to).
std::vector<std::string> rebuild_top_command(std::string_view app, bool whole);
std::vector<std::string> find_command(std::string_view app, std::string_view id, bool whole);
// A write as one script, named by digest or sent whole, that Redis runs only up to
// `deadline_us` of its own clock (0: any time).
std::vector<std::string> write_command(const RecordWrite& write, bool whole, std::int64_t deadline_us);
// What the write script's reply says.
WriteResult write_result(const redisReply* reply);

// When Redis ran a write that came to it past its deadline (in its microseconds), or nothing
// for any other reply.
std::optional<std::int64_t> late_at(const redisReply* reply);
// TIME's reply in microseconds, or nothing when it is not one.
std::optional<std::int64_t> micros_of_time(const redisReply* reply);
// The first `limit` records of a kept top's text.
std::vector<StoredRecord> read_top(std::string_view text, std::int64_t limit);
// Which records of a board hold a replay: HKEYS of the replays hash, whose reply
// mark_replays reads into the records of a top it lists (those within the watchable rank).
std::vector<std::string> replay_ids_command(std::string_view app);
void mark_replays(std::vector<StoredRecord>& records, const redisReply* reply);
// The record a find script's reply holds, or none.
std::optional<StoredRecord> record_of(const redisReply* reply, std::string_view id);
// Whether an error reply means "not now" rather than "never".
bool is_passing(std::string_view error);

} // namespace vorla::leaderboard_store::redis_layout
