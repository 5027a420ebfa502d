#pragma once
#include "platform/database/rank_index.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace vorla::platform::database {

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
    std::optional<std::string> name;   // absent until a write sets it
    std::int64_t score = 0;
    std::int64_t rank = 0;             // 1 + records before it by score, then id
};

enum class WriteStatus { written, not_owner, needs_score, failed };

struct WriteResult {
    WriteStatus status = WriteStatus::written;
    std::string detail;   // what failed, for `failed`
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The leaderboard's storage: a SQLite file (WAL) with one row per record, shared by the
// embedded client and the server. A record belongs to the install whose token first wrote
// it; only the token's SHA-256 is kept. Ranks come from an in-memory order of all records
// that follows every commit, and is read again when another connection changed the file.
// Not thread-safe: one caller at a time.
class LeaderboardStore {
public:
    // Opens or creates the file. Throws StoreError when it cannot.
    explicit LeaderboardStore(const std::filesystem::path& file);
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // One transaction: applied whole or not at all.
    WriteResult write(const RecordWrite& write);
    // Many writes in one transaction: all of them, or none when one is refused.
    WriteResult write_all(const std::vector<RecordWrite>& writes);

    // Reads throw StoreError when the file cannot be read.
    std::vector<StoredRecord> first_by_score(std::string_view app, std::int64_t limit);
    std::optional<StoredRecord> find(std::string_view app, std::string_view id);

    // Changes whenever the records may have changed, by this connection or another, so a
    // caller can keep replies until it moves. Throws StoreError when the file cannot be read.
    std::uint64_t version();

private:
    struct Statements;
    struct IndexChange {
        std::string app;
        std::optional<RankKey> removed;
        std::optional<RankKey> added;
    };

    WriteResult apply(const RecordWrite& write, std::vector<IndexChange>& changes);
    void apply_to_index(const std::vector<IndexChange>& changes);
    void sync_index();
    void reload_index();
    RankIndex& index_of(std::string_view app);

    std::unique_ptr<SQLite::Database> db_;
    std::unique_ptr<Statements> st_;
    std::map<std::string, RankIndex, std::less<>> indexes_;
    std::int64_t data_version_ = -1;
    std::uint64_t version_ = 0;
};

} // namespace vorla::platform::database
