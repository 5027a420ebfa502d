#include "leaderboard_store/redis_store.h"
#include "leaderboard_store/redis_async_reads.h"
#include "leaderboard_store/redis_layout.h"
#include "leaderboard_store/rules.h"
#include "leaderboard_store/sha256.h"

#include <fmt/format.h>
#include <hiredis/hiredis.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <sys/time.h>

namespace vorla::leaderboard_store {
namespace redis_layout {

// The top of each board is kept in Redis as one string, rebuilt by the write that changes it,
// so the most frequent read is a GET rather than a script over the sorted set and the names.
// One line a record, best first: id TAB score, then TAB name when it has one (names hold no
// control characters). The bound is in the key's name, so a server with another bound never
// reads a shorter list as the whole top. Records with no points yet are not on it.
//
// Ties go to who reached the score first. A sorted set orders equal scores by member, so a
// member is the time Redis wrote the score (16 digits: seconds, microseconds) then the id;
// the record's hash keeps that time as `reached`. A board written before times were kept is
// moved over once (migrate_body), its records at time 0 in their old order.

// KEYS[1] scores, KEYS[2] names, KEYS[3] the kept top.
constexpr std::string_view rebuild_chunk = R"lua(
local function rebuild_top(scores, names, top, size)
  local ranked = redis.call('ZRANGE', scores, '-inf', '(0', 'BYSCORE', 'LIMIT', 0, size, 'WITHSCORES')
  local lines = {}
  if #ranked > 0 then
    local ids = {}
    for i = 1, #ranked, 2 do ids[#ids + 1] = string.sub(ranked[i], 17) end
    local got = redis.call('HMGET', names, unpack(ids))
    for i, id in ipairs(ids) do
      local line = id .. '\t' .. ranked[2 * i]
      if got[i] then line = line .. '\t' .. got[i] end
      lines[i] = line
    end
  end
  local text = table.concat(lines, '\n')
  redis.call('SET', top, text)
  return text
end
)lua";

// Scripts start with a shebang so that Redis refuses a writing script before it runs when
// it is out of memory, instead of stopping it half-way. A write rebuilds the kept top when
// the record was in it before or is in it after (it entered, left, moved or was renamed).
// Run past its deadline (ARGV[12], Redis's microseconds; 0 for none) it writes nothing: the
// server has stopped waiting for it and answered that it could not be made. It says when it
// ran, so that a server whose idea of Redis's clock went wrong (the clock was set) learns it.
constexpr std::string_view write_body = R"lua(
if ARGV[12] ~= '0' then
  local now = redis.call('TIME')
  if tonumber(now[1]) * 1000000 + tonumber(now[2]) > tonumber(ARGV[12]) then
    return string.format('late:%d%06d', tonumber(now[1]), tonumber(now[2]))
  end
end
local created = false
local owner = redis.call('HGET', KEYS[1], 'owner')
if not owner then
  if ARGV[6] == '0' then return 'needs_score' end
  if redis.call('HEXISTS', KEYS[3], ARGV[2]) == 1 then return 'has_record' end
  if ARGV[10] == '0' then return 'not_created' end
  created = true
  redis.call('HSET', KEYS[3], ARGV[2], ARGV[1])
  redis.call('HSET', KEYS[1], 'owner', ARGV[2])
  redis.call('SET', KEYS[7], 'reached')
elseif owner ~= ARGV[2] then
  return 'not_owner'
end
local size = tonumber(ARGV[7])
local old = redis.call('HMGET', KEYS[1], 'score', 'reached')
local old_score = old[1]
local member = old_score and ((old[2] or '') .. ARGV[1])
local before = member and redis.call('ZRANK', KEYS[2], member)
if ARGV[4] == '1' then
  redis.call('HSET', KEYS[1], 'name', ARGV[3])
  redis.call('HSET', KEYS[4], ARGV[1], ARGV[3])
end
-- A new score is reached now; the same score again keeps its time.
if ARGV[6] == '1' and ARGV[5] ~= old_score then
  local now = redis.call('TIME')
  local reached = string.format('%010d%06d', tonumber(now[1]), tonumber(now[2]))
  if member then redis.call('ZREM', KEYS[2], member) end
  member = reached .. ARGV[1]
  redis.call('HSET', KEYS[1], 'score', ARGV[5], 'reached', reached)
  redis.call('ZADD', KEYS[2], ARGV[5], member)
end
-- A replay belongs to its score: a new score without one drops the old. Only the kept top
-- holds replays, so a write that adds one drops those of records pushed past it.
if ARGV[8] == '1' then
  redis.call('HSET', KEYS[6], ARGV[1], ARGV[9])
  if redis.call('HLEN', KEYS[6]) > size then
    for _, id in ipairs(redis.call('HKEYS', KEYS[6])) do
      local reached = redis.call('HGET', ARGV[11] .. id, 'reached') or ''
      local at = redis.call('ZRANK', KEYS[2], reached .. id)
      if not at or at >= size then redis.call('HDEL', KEYS[6], id) end
    end
  end
elseif ARGV[6] == '1' and old_score ~= ARGV[5] then
  redis.call('HDEL', KEYS[6], ARGV[1])
end
local after = member and redis.call('ZRANK', KEYS[2], member)
if (before and before < size) or (after and after < size) or redis.call('EXISTS', KEYS[5]) == 0 then
  rebuild_top(KEYS[2], KEYS[4], KEYS[5], size)
end
if created then return 'created' end
return 'written'
)lua";

// For a board whose kept top is missing (written before it was kept, or deleted by hand).
constexpr std::string_view rebuild_body = R"lua(
return rebuild_top(KEYS[1], KEYS[2], KEYS[3], tonumber(ARGV[1]))
)lua";

// One record: name or nil, score, rank from 0; nil when there is no record.
constexpr std::string_view find_body = R"lua(#!lua flags=no-writes
local fields = redis.call('HMGET', KEYS[1], 'name', 'score', 'reached')
if not fields[2] then return false end
return {fields[1] or false, fields[2], redis.call('ZRANK', KEYS[2], (fields[3] or '') .. ARGV[1])}
)lua";

// The replay of a record ranked within ARGV[2]: KEYS scores, replays, the record; ARGV the
// id, the bound.
constexpr std::string_view replay_body = R"lua(#!lua flags=no-writes
local member = (redis.call('HGET', KEYS[3], 'reached') or '') .. ARGV[1]
local at = redis.call('ZRANK', KEYS[1], member)
if not at or at >= tonumber(ARGV[2]) then return false end
if tonumber(redis.call('ZSCORE', KEYS[1], member)) >= 0 then return false end
return redis.call('HGET', KEYS[2], ARGV[1])
)lua";

// Moves a board written before scores kept their time: KEYS scores, the board's layout mark,
// the kept top (rebuilt on its next read, without the records that have no points); ARGV
// the records' key prefix, time 0. A member whose record has no time is a bare id; running
// it again, or on a board half written by an older server, moves only those.
constexpr std::string_view migrate_body = R"lua(#!lua
if redis.call('EXISTS', KEYS[2]) == 1 then return 0 end
local ranked = redis.call('ZRANGE', KEYS[1], 0, -1, 'WITHSCORES')
local moved = 0
for i = 1, #ranked, 2 do
  local record = ARGV[1] .. ranked[i]
  if redis.call('HEXISTS', record, 'owner') == 1 and redis.call('HEXISTS', record, 'reached') == 0 then
    redis.call('ZREM', KEYS[1], ranked[i])
    redis.call('ZADD', KEYS[1], ranked[i + 1], ARGV[2] .. ranked[i])
    redis.call('HSET', record, 'reached', ARGV[2])
    moved = moved + 1
  end
end
redis.call('SET', KEYS[2], 'reached')
redis.call('DEL', KEYS[3])
return moved
)lua";

enum class ScriptName { write, rebuild_top, find, replay, migrate };

namespace {

std::string sha1_hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    std::string hex;
    // Two digits a byte, so 10 becomes "0a"; Redis names a script by the 40 lower-case hex digits
    // of its SHA-1.
    for (unsigned i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

Script make_script(std::string text) {
    // Taken before the text is moved away. It must cover the exact bytes that EVAL sends, or
    // EVALSHA would name another script.
    auto digest = sha1_hex(text);
    return {std::move(text), std::move(digest)};
}

const Script& script(ScriptName name) {
    static const Script scripts[] = {
        make_script("#!lua" + std::string(rebuild_chunk) + std::string(write_body)),
        make_script("#!lua" + std::string(rebuild_chunk) + std::string(rebuild_body)),
        make_script(std::string(find_body)),
        make_script(std::string(replay_body)),
        make_script(std::string(migrate_body)),
    };
    return scripts[static_cast<int>(name)];
}

} // namespace

const Script& rebuild_top_script() { return script(ScriptName::rebuild_top); }
const Script& find_script() { return script(ScriptName::find); }

namespace {

struct FreeReply {
    // The blocking API leaves the reply for the caller to free, unlike the asynchronous one.
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using ReplyPtr = std::unique_ptr<redisReply, FreeReply>;

// For the token this text is what the write script stores and compares as the owner, so another
// case or width would make existing records refuse their own installs.
std::string hex_of(const Sha256Digest& digest) {
    std::string hex;
    for (auto b : digest) hex += fmt::format("{:02x}", b);
    return hex;
}

} // namespace

// fmt reads doubled braces as literal ones: app "demo" gives vorla:{demo}: as its prefix. Redis
// Cluster hashes just the part in braces, so one board's keys share a slot, which a script over
// several keys needs.
std::string key_prefix(std::string_view app) { return fmt::format("vorla:{{{}}}:", app); }

std::string top_key(std::string_view app) { return fmt::format("{}top:{}", key_prefix(app), kept_top); }

// The "3" tells Redis how many of the arguments after it are KEYS; the rest are ARGV. Their order
// has to match the numbers used in `rebuild_body`.
std::vector<std::string> rebuild_top_command(std::string_view app, bool whole) {
    const Script& s = rebuild_top_script();
    auto prefix = key_prefix(app);
    return {whole ? "EVAL" : "EVALSHA", whole ? s.text : s.digest, "3",
            prefix + "scores",          prefix + "names",          top_key(app),
            std::to_string(kept_top)};
}

std::vector<std::string> find_command(std::string_view app, std::string_view id, bool whole) {
    const Script& s = find_script();
    auto prefix = key_prefix(app);
    // The id goes out twice: inside the record's key for HMGET, and bare as ARGV[1] for ZRANK.
    return {whole ? "EVAL" : "EVALSHA",           whole ? s.text : s.digest, "2",
            prefix + "record:" + std::string(id), prefix + "scores",         std::string(id)};
}

namespace {

std::string text_of(const redisReply* reply) { return std::string(reply->str, reply->len); }

bool is_text(const redisReply* reply) { return reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS; }

std::int64_t integer_of(const redisReply* reply) {
    if (reply->type == REDIS_REPLY_INTEGER) return reply->integer;
    std::int64_t value = 0;
    // Hash fields such as the score arrive as text. A number too large for 64 bits is an error
    // here, not a wrapped value.
    if (!is_text(reply) || std::from_chars(reply->str, reply->str + reply->len, value).ec != std::errc{})
        throw StoreError("Redis holds a record whose score is not an integer");
    return value;
}

std::optional<std::string> optional_text(const redisReply* reply) {
    // A name that was not set stays absent rather than turning into an empty string.
    if (reply->type == REDIS_REPLY_NIL) return std::nullopt;
    return text_of(reply);
}

timeval timeval_of(std::chrono::milliseconds ms) {
    // Whole seconds, then the remainder in microseconds: 1500 ms gives 1 and 500000.
    return {static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

} // namespace

// Replies that mean "not now" rather than "never": a Redis loading its file after a restart,
// a replica that cannot take writes, a script that ran too long.
bool is_passing(std::string_view error) {
    // Redis puts the error code first, so a prefix is enough. substr() shortens to what is there,
    // so a reply shorter than the prefix just does not match.
    for (std::string_view prefix : {"LOADING", "READONLY", "MASTERDOWN", "TRYAGAIN", "BUSY", "CLUSTERDOWN"})
        if (error.substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::vector<std::string> write_command(const RecordWrite& w, bool whole, std::int64_t deadline_us) {
    const Script& s = script(ScriptName::write);
    auto prefix = key_prefix(w.app);
    return {whole ? "EVAL" : "EVALSHA",
            whole ? s.text : s.digest,
            "7",
            prefix + "record:" + w.id,
            prefix + "scores",
            prefix + "owners",
            prefix + "names",
            top_key(w.app),
            prefix + "replays",
            prefix + "layout",
            w.id,
            hex_of(sha256(w.token)),
            w.name.value_or(""),
            w.name ? "1" : "0",
            w.score ? std::to_string(*w.score) : "",
            w.score ? "1" : "0",
            std::to_string(kept_top),
            w.replay ? "1" : "0",
            w.replay.value_or(""),
            w.may_create ? "1" : "0",
            prefix + "record:",
            std::to_string(deadline_us)};
}

std::optional<std::int64_t> late_at(const redisReply* reply) {
    std::int64_t at = 0;
    if (!is_text(reply) || reply->len <= 5 || std::string_view(reply->str, 5) != "late:" ||
        std::from_chars(reply->str + 5, reply->str + reply->len, at).ec != std::errc{})
        return std::nullopt;
    return at;
}

WriteResult write_result(const redisReply* reply) {
    auto status = is_text(reply) ? text_of(reply) : std::string();
    if (status == "written") return {};
    if (status == "created") return {WriteStatus::written, {}, true};
    if (status == "not_created") return {WriteStatus::not_created, {}};
    if (status == "not_owner") return {WriteStatus::not_owner, {}};
    if (status == "needs_score") return {WriteStatus::needs_score, {}};
    if (status == "has_record") return {WriteStatus::has_record, {}};
    if (late_at(reply))
        return {WriteStatus::unavailable, "Redis came to the write after its deadline: nothing was written"};
    return {WriteStatus::failed, "Redis gave an unexpected answer to a write"};
}

std::optional<std::int64_t> micros_of_time(const redisReply* reply) {
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return std::nullopt;
    std::int64_t seconds = 0, micros = 0;
    for (auto [part, into] : {std::pair{reply->element[0], &seconds}, std::pair{reply->element[1], &micros}})
        if (!is_text(part) || std::from_chars(part->str, part->str + part->len, *into).ec != std::errc{})
            return std::nullopt;
    return seconds * 1'000'000 + micros;
}

// Ranks come from the position in the text. Empty text, or a limit of 0 or less, gives no records.
std::vector<StoredRecord> read_top(std::string_view text, std::int64_t limit) {
    std::vector<StoredRecord> records;
    while (!text.empty() && static_cast<std::int64_t>(records.size()) < limit) {
        auto line = text.substr(0, text.find('\n'));
        // Cuts the line and its line break off the front. The last line has no break after it, and
        // min() keeps the cut within the text.
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        auto id_end = line.find('\t');
        // For p1 TAB 30 TAB Ann, id_end is 2 and score_end 5, so the score is the 2 characters
        // from 3 and the name starts at 6. Without a name score_end is npos; the score's length
        // then wraps to a huge count, which substr() clips to the end of the line.
        auto score_end = line.find('\t', id_end + 1);
        if (id_end == std::string_view::npos) throw StoreError("Redis holds a top list that cannot be read");
        auto score_text = line.substr(id_end + 1, score_end - id_end - 1);
        std::int64_t score = 0;
        if (std::from_chars(score_text.data(), score_text.data() + score_text.size(), score).ec != std::errc{})
            throw StoreError("Redis holds a record whose score is not an integer");
        std::optional<std::string> name;
        if (score_end != std::string_view::npos) name = std::string(line.substr(score_end + 1));
        records.push_back({std::string(line.substr(0, id_end)), std::move(name), score,
                           static_cast<std::int64_t>(records.size()) + 1});
    }
    return records;
}

std::vector<std::string> replay_ids_command(std::string_view app) { return {"HKEYS", key_prefix(app) + "replays"}; }

void mark_replays(std::vector<StoredRecord>& records, const redisReply* reply) {
    if (reply->type != REDIS_REPLY_ARRAY) throw StoreError("Redis gave an unexpected answer to a read");
    std::vector<std::string_view> ids;
    for (std::size_t i = 0; i < reply->elements; ++i)
        if (is_text(reply->element[i])) ids.emplace_back(reply->element[i]->str, reply->element[i]->len);
    std::sort(ids.begin(), ids.end());
    for (auto& record : records)
        record.has_replay =
            record.rank <= rules::watchable_rank && std::binary_search(ids.begin(), ids.end(), record.id);
}

std::optional<StoredRecord> record_of(const redisReply* reply, std::string_view id) {
    // The script's `false` for a missing record arrives as nil, not as an array. It sends a
    // missing name as `false` too, because a Lua nil would cut the array short and the count would
    // not be 3.
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) return std::nullopt;
    // ZRANK counts from 0, so 4 becomes rank 5; an id that is not in the sorted set gives nil
    // there and rank 0 here.
    auto* rank = reply->element[2];
    return StoredRecord{std::string(id), optional_text(reply->element[0]), integer_of(reply->element[1]),
                        rank->type == REDIS_REPLY_INTEGER ? rank->integer + 1 : 0};
}

} // namespace redis_layout

using namespace redis_layout;

std::optional<RedisAddress> parse_redis_url(std::string_view url, std::string& problem) {
    RedisAddress address;
    auto read_int = [](std::string_view text, int max) -> std::optional<int> {
        int value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars() stops at the first character it cannot use and accepts a minus sign, hence
        // the tests on the end and the sign: "6379x" and "-1" are both refused.
        if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0 || value > max)
            return std::nullopt;
        return value;
    };
    if (url.substr(0, 7) == "unix://") {
        auto rest = url.substr(7);
        auto question = rest.find('?');
        address.socket_path = std::string(rest.substr(0, question));
        if (question != std::string_view::npos) {
            auto query = rest.substr(question + 1);
            auto db = query.substr(0, 3) == "db=" ? read_int(query.substr(3), 1000000) : std::nullopt;
            // The comma sets `problem` first, then nothing is returned; the other refusals here
            // work the same way.
            if (!db) return problem = "a unix:// Redis URL takes only ?db=N", std::nullopt;
            address.db = *db;
        }
        if (address.socket_path.empty() || address.socket_path.front() != '/')
            return problem = "a unix:// Redis URL names an absolute socket path, as unix:///run/redis.sock",
                   std::nullopt;
        return address;
    }
    if (url.substr(0, 8) != "redis://")
        return problem = fmt::format("\"{}\" is not a redis://HOST:PORT[/DB] or unix:///PATH URL", url), std::nullopt;
    auto rest = url.substr(8);
    auto slash = rest.find('/');
    auto host_port = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        // A slash with nothing after it is refused too, as read_int() does not take empty text.
        auto db = read_int(rest.substr(slash + 1), 1000000);
        if (!db) return problem = "the Redis database after the slash is a number", std::nullopt;
        address.db = *db;
    }
    if (host_port.find('@') != std::string_view::npos)
        return problem = "the Redis URL takes no user name or password", std::nullopt;
    auto colon = host_port.rfind(':');
    // Without a colon, npos makes the whole text the host and the port is left as it was.
    address.host = std::string(host_port.substr(0, colon));
    if (colon != std::string_view::npos) {
        auto port = read_int(host_port.substr(colon + 1), 65535);
        // read_int() lets 0 through because database 0 is valid, so the port needs its own test.
        if (!port || *port == 0) return problem = "the Redis port is a number from 1 to 65535", std::nullopt;
        address.port = *port;
    }
    if (address.host.empty()) return problem = "the Redis URL needs a host", std::nullopt;
    return address;
}

struct RedisStore::Connection {
    redisContext* context = nullptr;
    std::string url;
    RedisSilence* silence = nullptr;
    // Set when the connection itself failed, as opposed to Redis refusing a command;
    // on_connection() then destroys it instead of pooling it.
    bool broken = false;

    ~Connection() {
        if (context) redisFree(context);
    }

    [[noreturn]] void fail() {
        broken = true;
        // A read that timed out: hiredis reports it as an input error, EAGAIN.
        if (context && context->err == REDIS_ERR_IO &&
            std::string_view(context->errstr).find("temporarily unavailable") != std::string_view::npos)
            silence->saw_silence();
        throw StoreUnavailable(fmt::format("Redis at {} cannot be reached: {}", url,
                                           context && context->errstr[0] ? context->errstr : "no connection"));
    }

    ReplyPtr command(const std::vector<std::string>& args) {
        append(args);
        return next_reply();
    }

    // Puts the command in hiredis's output buffer, which next_reply() flushes, so several can go
    // out together. Replies come in the order of the commands, one next_reply() for each append().
    void append(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
            fail();
    }

    // The next reply; error replies are thrown, as unavailable when they pass.
    ReplyPtr next_reply() {
        void* raw = nullptr;
        if (redisGetReply(context, &raw) != REDIS_OK || !raw) fail();
        ReplyPtr reply(static_cast<redisReply*>(raw));
        silence->saw_answer();
        if (reply->type != REDIS_REPLY_ERROR) return reply;
        auto error = text_of(reply.get());
        if (is_passing(error)) throw StoreUnavailable(fmt::format("Redis at {} is not ready: {}", url, error));
        throw StoreError(fmt::format("Redis at {} refused a command: {}", url, error));
    }

    // EVALSHA, and EVAL again when Redis has forgotten the script (SCRIPT FLUSH).
    ReplyPtr run(std::vector<std::string> args) {
        try {
            return command(args);
        } catch (const StoreError& e) {
            if (broken || std::string_view(e.what()).find("NOSCRIPT") == std::string_view::npos) throw;
        }
        for (auto name :
             {ScriptName::write, ScriptName::rebuild_top, ScriptName::find, ScriptName::replay, ScriptName::migrate})
            if (script(name).digest == args[1]) args[1] = script(name).text;
        args[0] = "EVAL";
        return command(args);
    }
};

RedisStore::RedisStore(std::string_view url, std::chrono::milliseconds timeout, std::size_t pipelines)
    : url_(url), timeout_(timeout), pipelines_(pipelines) {
    // hiredis writes with write(2): a Redis that went away would raise SIGPIPE and end the
    // process, where a failed call is what every caller handles.
    std::signal(SIGPIPE, SIG_IGN);
    std::string problem;
    auto address = parse_redis_url(url, problem);
    if (!address) throw StoreError(fmt::format("--redis {}: {}", url, problem));
    address_ = *address;
}

// Defined where Connection is complete, which destroying the pooled pointers needs.
RedisStore::~RedisStore() = default;

AsyncReads* RedisStore::async_reads() {
    std::call_once(async_started_, [this] {
        async_ = std::make_unique<RedisAsyncReads>(*this, address_, url_, timeout_, silence_, clock_, pipelines_);
    });
    return async_.get();
}

std::unique_ptr<RedisStore::Connection> RedisStore::borrow() {
    if (auto refusal = silence_.refusal(url_)) throw StoreUnavailable(*refusal);
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    auto connection = connect();
    if (!layout_checked_) move_old_boards(*connection, timeout_);
    return connection;
}

void RedisStore::prepare() {
    // A large board takes longer to move than a request may wait.
    auto connection = connect();
    move_old_boards(*connection, std::chrono::seconds(120));
    give_back(std::move(connection));
}

std::unique_ptr<RedisStore::Connection> RedisStore::connect() {
    auto connection = std::make_unique<Connection>();
    connection->url = url_;
    connection->silence = &silence_;
    auto tv = timeval_of(timeout_);
    connection->context = address_.socket_path.empty()
                              ? redisConnectWithTimeout(address_.host.c_str(), address_.port, tv)
                              : redisConnectUnixWithTimeout(address_.socket_path.c_str(), tv);
    if (!connection->context || connection->context->err) connection->fail();
    redisSetTimeout(connection->context, tv);
    if (address_.socket_path.empty()) redisEnableKeepAlive(connection->context);
    if (address_.db != 0) connection->command({"SELECT", std::to_string(address_.db)});
    auto time = connection->command({"TIME"});
    if (auto now = micros_of_time(time.get())) clock_.saw(*now, RedisClock::Clock::now());
    return connection;
}

void RedisStore::move_old_boards(Connection& c, std::chrono::milliseconds wait) {
    redisSetTimeout(c.context, timeval_of(wait));
    std::string cursor = "0";
    do {
        auto page = c.command({"SCAN", cursor, "MATCH", "vorla:{*}:scores", "COUNT", "1000"});
        if (page->type != REDIS_REPLY_ARRAY || page->elements != 2 || !is_text(page->element[0]) ||
            page->element[1]->type != REDIS_REPLY_ARRAY)
            throw StoreError("Redis gave an unexpected answer to SCAN");
        cursor = text_of(page->element[0]);
        for (std::size_t i = 0; i < page->element[1]->elements; ++i) {
            auto scores = text_of(page->element[1]->element[i]);
            auto prefix = scores.substr(0, scores.size() - std::string_view("scores").size());
            c.run({"EVALSHA", script(ScriptName::migrate).digest, "3", scores, prefix + "layout",
                   fmt::format("{}top:{}", prefix, kept_top), prefix + "record:", "0000000000000000"});
        }
    } while (cursor != "0");
    redisSetTimeout(c.context, timeval_of(timeout_));
    layout_checked_ = true;
}

void RedisStore::give_back(std::unique_ptr<Connection> connection) {
    // The pool sets no limit of its own; it holds at most as many connections as were in use at
    // one time.
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

namespace {

// Runs `work` on a borrowed connection; a connection that broke is dropped, so the next
// call connects again.
template <typename Work>
auto on_connection(RedisStore& store, std::unique_ptr<RedisStore::Connection> connection, Work work,
                   void (RedisStore::*give_back)(std::unique_ptr<RedisStore::Connection>)) {
    try {
        // The connection may serve another thread once it is given back, so `result` must not
        // refer to anything it owns.
        auto result = work(*connection);
        (store.*give_back)(std::move(connection));
        return result;
    } catch (...) {
        if (!connection->broken) (store.*give_back)(std::move(connection));
        throw;
    }
}

} // namespace

WriteResult RedisStore::write(const RecordWrite& w) {
    try {
        return on_connection(
            *this, borrow(),
            [&](Connection& c) {
                auto deadline = clock_.deadline_for(RedisClock::Clock::now());
                auto reply = c.run(write_command(w, false, deadline));
                if (auto at = late_at(reply.get())) clock_.saw(*at, RedisClock::Clock::now());
                return write_result(reply.get());
            },
            &RedisStore::give_back);
    } catch (const StoreUnavailable& e) {
        return {WriteStatus::unavailable, e.what()};
    } catch (const StoreError& e) {
        return {WriteStatus::failed, e.what()};
    }
}

std::vector<StoredRecord> RedisStore::first_by_score(std::string_view app, std::int64_t limit) {
    auto key = top_key(app);
    return on_connection(
        *this, borrow(),
        [&](Connection& c) {
            auto kept = c.command({"GET", key});
            if (kept->type == REDIS_REPLY_NIL) kept = c.run(rebuild_top_command(app, false));
            auto records = read_top(text_of(kept.get()), std::min(limit, kept_top));
            mark_replays(records, c.command(replay_ids_command(app)).get());
            return records;
        },
        &RedisStore::give_back);
}

std::optional<StoredRecord> RedisStore::find(std::string_view app, std::string_view id) {
    return on_connection(
        *this, borrow(),
        [&](Connection& c) -> std::optional<StoredRecord> {
            auto reply = c.run(find_command(app, id, false));
            // `reply` is freed when the lambda ends, so the record is built from copies of its
            // fields.
            return record_of(reply.get(), id);
        },
        &RedisStore::give_back);
}

std::optional<std::string> RedisStore::replay(std::string_view app, std::string_view id, std::int64_t within) {
    auto prefix = key_prefix(app);
    return on_connection(
        *this, borrow(),
        [&](Connection& c) -> std::optional<std::string> {
            auto reply =
                c.run({"EVALSHA", script(ScriptName::replay).digest, "3", prefix + "scores", prefix + "replays",
                       prefix + "record:" + std::string(id), std::string(id), std::to_string(within)});
            if (reply->type != REDIS_REPLY_STRING) return std::nullopt;
            return text_of(reply.get());
        },
        &RedisStore::give_back);
}

} // namespace vorla::leaderboard_store
