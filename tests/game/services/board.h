#pragma once
// The shared leaderboard of a test: a real server on a loopback port, or the embedded store's
// file that every install on the device opens. Other players' records go in through a client
// of their own install, as they would in the field.
#include "support/await.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"
#include "server/leaderboard_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorla::test {

enum class Backend { embedded, rest };

inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::embedded ? "embedded" : "rest");
}

class Board {
public:
    explicit Board(Backend backend) : backend_(backend) {
        if (backend_ == Backend::rest) {
            server_ = std::make_unique<server::LeaderboardServer>(dir_ / "server.sqlite", log_);
            port_ = server_->start("127.0.0.1", 0);
        }
    }

    Backend backend() const { return backend_; }

    // The server goes away, as a server that is down or a device with no network: nothing
    // answers on its port. Then it comes back on the same port with the same records.
    void stop() { server_.reset(); }
    void start_again() {
        server_ = std::make_unique<server::LeaderboardServer>(dir_ / "server.sqlite", log_);
        EXPECT_EQ(server_->start("127.0.0.1", port_), port_);
    }
    const TempDir& dir() const { return dir_; }

    platform::database::DatabaseConfig config() const {
        platform::database::DatabaseConfig config;
        config.embedded_file = dir_ / "device-leaderboard.sqlite";
        if (backend_ == Backend::rest) config.url = "http://127.0.0.1:" + std::to_string(port_);
        return config;
    }

private:
    Backend backend_;
    TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<server::LeaderboardServer> server_;
    int port_ = 0;
};

// Other players writing to and reading from the board directly, each record from an install
// of its own (an install may own one record).
class OtherPlayers {
public:
    explicit OtherPlayers(const Board& board, const std::string& name = "others")
        : settings_(platform::open_sqlite_settings(board.dir() / (name + ".settings"), log_)),
          client_(platform::database::make_database_client(board.config(), queue_, *settings_, log_)) {}

    platform::database::DatabaseReference root() const { return client_->reference("Vorla/Users"); }

    // A new record; `name` empty leaves it without a "Name", `replay` without a "Replay".
    std::string add(std::optional<std::string> name, std::int64_t stored_score,
                    std::optional<std::string> replay = std::nullopt) {
        settings_->set_string(platform::database::install_token_key, ""); // a new install's token
        const std::string id = root().push().key();
        platform::database::ChildValues values{{id + "/Score", stored_score}};
        if (name) values[id + "/Name"] = *name;
        if (replay) values[id + "/Replay"] = *replay;
        const auto outcome = await_write(queue_, root(), std::move(values));
        EXPECT_FALSE(outcome.fault) << outcome.fault->message;
        return id;
    }

    platform::database::Snapshot record(const std::string& id) {
        const auto read = await_read(queue_, root().child(id));
        EXPECT_FALSE(read.fault) << read.fault->message;
        return read.snapshot;
    }

private:
    platform::NullLog log_;
    platform::MainThreadQueue queue_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<platform::database::DatabaseClient> client_;
};

} // namespace vorla::test
