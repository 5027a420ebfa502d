#pragma once
#include "platform/database/push_id.h"
#include "platform/database/snapshot.h"
#include "platform/database/value.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorla::platform {
class Log;
class MainThreadQueue;
class SettingsStore;
} // namespace vorla::platform

namespace vorla::platform::database {

// An ordered, limited read: children by the named child's value, the first N of them.
struct ChildQuery {
    std::string order_by_child;
    std::optional<std::int64_t> limit_to_first;
};

// Why a request failed, in words fit for the log, and whether asking again can help.
struct Fault {
    enum class Kind {
        unreachable, // no connection to the database: the device is offline or the server is down
        broken,      // sent, but no usable answer: a timeout, a dropped connection, a reply that
                     // is not the database's, a server error or a server too busy
        refused,     // the database read the request and turned it down: asking again is no use
    };
    std::string message;
    Kind kind = Kind::unreachable;
};

struct WriteOutcome {
    std::optional<Fault> fault; // empty: the write is stored
};

struct ReadOutcome {
    std::optional<Fault> fault; // empty: `snapshot` holds what was read
    Snapshot snapshot;
};

// Completions run on the main thread, from MainThreadQueue::drain().
using WriteCompletion = std::function<void(const WriteOutcome&)>;
using ReadCompletion = std::function<void(const ReadOutcome&)>;
// Paths relative to a reference, each to the value its leaf gets.
using ChildValues = std::map<std::string, Value>;

struct DatabaseConfig {
    // The server, such as "http://127.0.0.1:8080"; empty for the store on the device.
    std::string url;
    // The device's store, used when `url` is empty.
    std::filesystem::path embedded_file;
    std::chrono::milliseconds connect_timeout{3000};
    std::chrono::milliseconds read_timeout{5000};
    std::size_t workers = 2;      // threads that talk to the server
    std::size_t max_pending = 32; // requests waiting for a worker; more fail at once
};

class DatabaseClient;

class Query {
public:
    Query(DatabaseClient& client, std::string path, ChildQuery child_query);
    Query limit_to_first(std::int64_t count) const;
    // Children in query order.
    void get(ReadCompletion done) const;

private:
    DatabaseClient* client_;
    std::string path_;
    ChildQuery child_query_;
};

// A path in the tree. Cheap to copy; valid while its client lives.
class DatabaseReference {
public:
    DatabaseReference(DatabaseClient& client, const std::string& path);

    const std::string& path() const { return path_; }
    // The last segment of the path.
    std::string key() const;
    DatabaseReference child(std::string_view relative_path) const;
    // A new child named by a fresh push id. Nothing is written.
    DatabaseReference push() const;
    // Writes exactly the listed leaves, in one request; other children stay as they are.
    void update_children(ChildValues values, WriteCompletion done) const;
    Query order_by_child(std::string child) const;
    void get(ReadCompletion done) const;

private:
    DatabaseClient* client_;
    std::string path_;
};

// The realtime JSON database. Every request completes exactly once, on the main thread,
// with success or a fault; each one is announced to the queue with expect() when issued.
// Call from the main thread only.
class DatabaseClient {
public:
    virtual ~DatabaseClient() = default;

    DatabaseReference reference(std::string_view path);

    // A new push id. On the first one the install's token is made and kept in the settings.
    std::string new_push_id();

    virtual void update(const std::string& path, ChildValues values, WriteCompletion done) = 0;
    virtual void read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) = 0;

    // Runs `handler` on the main thread each time the device's network comes back, where the
    // platform says so (a browser's online event); a client that cannot tell never calls it.
    virtual void on_network_back(std::function<void()> handler) { network_back_ = std::move(handler); }

protected:
    explicit DatabaseClient(SettingsStore& settings) : settings_(settings) {}
    // The token that proves this install wrote its records; made on first use.
    std::string token();
    void network_back() const {
        if (network_back_) network_back_();
    }

private:
    SettingsStore& settings_;
    PushIdGenerator push_ids_;
    std::function<void()> network_back_;
};

// The settings key of the secret that proves this install owns its leaderboard record.
inline constexpr const char* install_token_key = "usertoken";

// The install's token: made once (256 random bits as 64 hex digits) and kept in the settings
// store, then read back on every later call. Main thread, like the settings store.
std::string install_token(SettingsStore& settings);

// The embedded client when `config.url` is empty, the REST client otherwise: RestClient on
// the desktop (make_database_client.cpp), FetchRestClient in the page
// (web/make_database_client.cpp). Both keep DatabaseClient's contract above.
std::unique_ptr<DatabaseClient> make_database_client(const DatabaseConfig& config, MainThreadQueue& queue,
                                                     SettingsStore& settings, Log& log);

} // namespace vorla::platform::database
