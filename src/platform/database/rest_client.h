#pragma once
#include "platform/database/database_client.h"
#include "platform/database/rest_protocol.h"
#include "platform/database/worker_pool.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

namespace vorla::leaderboard_store {
struct Reply;
}

namespace vorla::platform::database {

using leaderboard_store::Reply;

// The database over HTTP, in the JSON-tree REST convention: PATCH <path>.json for a
// multi-path update, GET <path>.json for a read, with orderBy and limitToFirst for a query.
// Requests run on a small fixed pool of workers, each with its own keep-alive connection
// and the configured connect and read timeouts; completions are queued to the main thread.
class RestClient final : public DatabaseClient {
public:
    RestClient(const DatabaseConfig& config, MainThreadQueue& queue, SettingsStore& settings, Log& log);
    // Cuts open connections, faults requests still waiting and waits for running ones.
    ~RestClient() override;

    void update(const std::string& path, ChildValues values, WriteCompletion done) override;
    void read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) override;

    struct HttpRequest {
        bool patch = false;
        std::string target;
        std::string body;
        std::string token;
    };

private:
    template <typename Outcome, typename Convert>
    void issue(HttpRequest request, Convert convert, std::function<void(const Outcome&)> done);

    MainThreadQueue& queue_;
    std::optional<rest::ServerUrl> url_;
    std::string url_problem_;
    std::vector<std::unique_ptr<httplib::Client>> connections_; // one per worker
    WorkerPool pool_;                                           // last: stops before the connections go
};

} // namespace vorla::platform::database
