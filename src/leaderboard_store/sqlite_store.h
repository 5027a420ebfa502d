#pragma once
#include "leaderboard_store/rank_index.h"
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/sha256.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace vorla::leaderboard_store {

// The leaderboard in a SQLite file (WAL) with one row per record, shared by the embedded
// client and the server on one machine. Ranks come from an in-memory order of all records
// that follows every commit, and is read again when another connection changed the file.
// Not thread-safe: one caller at a time.
class SqliteStore final : public RecordStore {
public:
    // Opens or creates the file. Throws StoreError when it cannot.
    explicit SqliteStore(const std::filesystem::path& file);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // One transaction: applied whole or not at all.
    WriteResult write(const RecordWrite& write) override;
    // Many writes in one transaction: all of them, or none when one is refused.
    WriteResult write_all(const std::vector<RecordWrite>& writes);

    // Reads throw StoreError when the file cannot be read.
    std::vector<StoredRecord> first_by_score(std::string_view app, std::int64_t limit) override;
    std::optional<StoredRecord> find(std::string_view app, std::string_view id) override;
    std::optional<std::string> replay(std::string_view app, std::string_view id, std::int64_t within) override;

    // Follows this connection's commits and other connections' (PRAGMA data_version).
    // Throws StoreError when the file cannot be read.
    std::optional<std::uint64_t> version() override;
    bool concurrent() const override { return false; }

private:
    struct Statements;
    struct IndexChange {
        std::string app;
        std::optional<RankKey> removed;
        std::optional<RankKey> added;
    };

    WriteResult apply(const RecordWrite& write, std::vector<IndexChange>& changes);
    void trim_replays(const std::string& app);
    std::int64_t next_time(); // microseconds since 1970, rising with every call
    bool owns_a_record(const std::string& app, const Sha256Digest& digest);
    void apply_to_index(const std::vector<IndexChange>& changes);
    void sync_index();
    void reload_index();
    RankIndex& index_of(std::string_view app);

    std::unique_ptr<SQLite::Database> db_;
    std::unique_ptr<Statements> st_;
    std::map<std::string, RankIndex, std::less<>> indexes_;
    std::int64_t data_version_ = -1;
    std::uint64_t version_ = 0;
    std::int64_t last_time_ = 0;
};

} // namespace vorla::leaderboard_store
