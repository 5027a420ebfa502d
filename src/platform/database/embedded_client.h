#pragma once
#include "platform/database/database_client.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::leaderboard_store {
class SqliteStore;
class TreeService;
} // namespace vorla::leaderboard_store

namespace vorla::platform::database {

// The leaderboard in a SQLite file on the device, for play without a server. It answers
// exactly as the server would, through the same rules, and keeps "Rank" the same way. The
// work is done at once on the calling thread (a local file, well under a millisecond); the
// completion still waits for the next drain, as a network reply would.
class EmbeddedClient final : public DatabaseClient {
public:
    // A file that cannot be opened is written to the log; every request then faults.
    EmbeddedClient(const std::filesystem::path& file, MainThreadQueue& queue, SettingsStore& settings, Log& log);
    ~EmbeddedClient() override;

    void update(const std::string& path, ChildValues values, WriteCompletion done) override;
    void read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) override;

private:
    MainThreadQueue& queue_;
    std::unique_ptr<leaderboard_store::SqliteStore> store_;
    std::unique_ptr<leaderboard_store::TreeService> tree_;
    std::string open_error_;
};

} // namespace vorla::platform::database
