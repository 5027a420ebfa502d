#pragma once
#include <cstdint>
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
};

struct StoredRecord {
    std::string id;
    std::optional<std::string> name; // absent until a write sets it
    std::int64_t score = 0;
    std::int64_t rank = 0; // 1 + records before it by score, then id
};

enum class WriteStatus {
    written,
    not_owner,   // the record belongs to another install
    needs_score, // a new record without "Score"
    has_record,  // the install already owns another record of this game
    failed,      // the store could not write
    unavailable, // the store cannot be reached just now
};

struct WriteResult {
    WriteStatus status = WriteStatus::written;
    std::string detail; // what failed, for `failed` and `unavailable`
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

// Where the records live. A record belongs to the install whose token first wrote it, and an
// install owns at most one record of each game; only the token's SHA-256 is kept. Every
// write is whole or nothing, with the owner check in the same step.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    virtual WriteResult write(const RecordWrite& write) = 0;
    // Reads throw StoreError (StoreUnavailable when the store cannot be reached).
    virtual std::vector<StoredRecord> first_by_score(std::string_view app, std::int64_t limit) = 0;
    virtual std::optional<StoredRecord> find(std::string_view app, std::string_view id) = 0;

    // Changes whenever the records may have changed, so a caller can keep replies until it
    // moves; nothing when the store cannot tell cheaply, and replies must not be kept.
    virtual std::optional<std::uint64_t> version() = 0;
    // Whether several threads may call at once.
    virtual bool concurrent() const = 0;
};

} // namespace vorla::leaderboard_store
