#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::leaderboard_store {

// One client write: the fields it sets on one record, and the token of the install writing.
// The caller has checked the fields against the leaderboard rules.
struct RecordWrite {
    std::string app;
    std::string id;
    std::optional<std::string> name;
    std::optional<std::int64_t> score;
    std::string token;
    std::optional<std::string> replay = std::nullopt; // base64; a new score without one drops the old
    bool may_create = true;                           // false: a write that would make a new record is refused
};

struct StoredRecord {
    std::string id;
    std::optional<std::string> name; // absent until a write sets it
    std::int64_t score = 0;
    std::int64_t rank = 0; // 1 + records before it by score, then id
    // In a read of the board's first records: a replay is kept and served for it (it ranks
    // within rules::watchable_rank).
    bool has_replay = false;
};

enum class WriteStatus {
    written,
    not_owner,   // the record belongs to another install
    needs_score, // a new record without "Score"
    has_record,  // the install already owns another record of this game
    not_created, // a new record, where the writer may not make one now
    failed,      // the store could not write
    unavailable, // the store cannot be reached just now
};

struct WriteResult {
    WriteStatus status = WriteStatus::written;
    std::string detail;   // what failed, for `failed` and `unavailable`
    bool created = false; // the write made a new record
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store is there but cannot be reached (a server down or restarting): worth a retry.
class StoreUnavailable : public StoreError {
public:
    using StoreError::StoreError;
};

// What a read that answers later found: the records (the first by score, or the one record
// asked for, or none), or why the store could not say.
struct ReadOutcome {
    enum class Status { found, unavailable, failed };
    Status status = Status::found;
    std::string detail; // what went wrong, for `unavailable` and `failed`
    std::vector<StoredRecord> records;
};
using ReadDone = std::function<void(ReadOutcome)>;
using WriteDone = std::function<void(WriteResult)>;

// Reads, and writes, that do not hold the caller's thread while the store answers: `done`
// is called exactly once, on a thread of the store's own (or at once, on the caller's, when
// the call cannot even be sent, or is made in place), within the store's timeout. A read
// sent after a write has been answered sees it.
class AsyncReads {
public:
    virtual ~AsyncReads() = default;
    virtual void first_by_score(std::string_view app, std::int64_t limit, ReadDone done) = 0;
    virtual void find(std::string_view app, std::string_view id, ReadDone done) = 0;
    // RecordStore::write's answer, later.
    virtual void write(RecordWrite write, WriteDone done) = 0;
};

// Where the records live. Replays are kept only for the first rules::kept_replays records of
// a board: a write that pushes a record out of them drops its replay. A record belongs to the install whose token first
// wrote it, and an install owns at most one record of each game; only the token's SHA-256 is kept. Every write is whole
// or nothing, with the owner check in the same step.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    virtual WriteResult write(const RecordWrite& write) = 0;
    // Reads throw StoreError (StoreUnavailable when the store cannot be reached).
    // The best `limit` records with points; ties go to who reached the score first. Each says
    // whether its replay can be read.
    virtual std::vector<StoredRecord> first_by_score(std::string_view app, std::int64_t limit) = 0;
    virtual std::optional<StoredRecord> find(std::string_view app, std::string_view id) = 0;
    // The replay of the record's score, when it has one and ranks within `within`.
    virtual std::optional<std::string> replay(std::string_view app, std::string_view id, std::int64_t within) = 0;

    // Changes whenever the records may have changed, so a caller can keep replies until it
    // moves; nothing when the store cannot tell cheaply, and replies must not be kept.
    virtual std::optional<std::uint64_t> version() = 0;
    // Whether several threads may call at once.
    virtual bool concurrent() const = 0;
    // The same reads without waiting, for a store across the network; nothing when the
    // store answers as fast in place.
    virtual AsyncReads* async_reads() { return nullptr; }
};

} // namespace vorla::leaderboard_store
