#pragma once
#include "leaderboard_store/record_store.h"
#include "leaderboard_store/tree_service.h"
#include "server/http_daemon.h"
#include "server/rate_limiter.h"
#include "server/replay_gate.h"
#include "server/reply_cache.h"
#include "server/static_files.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorla::platform {
class Log;
}

namespace vorla::server {

struct ServerOptions {
    HttpLimits http;
    int max_json_depth = 8;
    std::vector<std::string> apps = {"Vorla"}; // the leaderboards this server keeps
    // The origin whose pages may write through a browser ("*": any); none: only the server's
    // own pages. Reads are public and carry "*".
    std::optional<std::string> allow_origin = "*";
    double address_requests_per_second = 50; // 0: no limit
    double address_burst = 100;
    double token_writes_per_minute = 10; // 0: no limit
    double token_burst = 10;
    double address_new_records_per_minute = 5; // 0: no limit
    double address_new_records_burst = 60;
    // Behind this many proxies that append to X-Forwarded-For, the client is the entry this
    // many from its end; 0: the client is the peer.
    std::size_t proxy_hops = 0;
    std::optional<std::filesystem::path> web; // the web build, served beside the API
    // With these, a save of a new best is stored only when its replay backs it.
    std::optional<ReplayCheckOptions> replay_checks;
};

// The shared leaderboard over HTTP: serves the requests the REST client makes, on a record
// store (a SQLite file or Redis), refuses everything else with {"error": "..."} and a 4xx,
// and answers 503 while the store cannot be reached.
class LeaderboardServer {
public:
    LeaderboardServer(std::unique_ptr<leaderboard_store::RecordStore> store, platform::Log& log,
                      ServerOptions options = {});
    // Over a SQLite file; throws leaderboard_store::StoreError when it cannot be opened.
    LeaderboardServer(const std::filesystem::path& store_file, platform::Log& log, ServerOptions options = {});
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Serves on host:port (0 picks a free port) from threads of its own; returns the port.
    // Throws std::runtime_error.
    int start(const std::string& host, int port);
    void stop();

    // One request as the HTTP layer hands it over, answered and logged; any thread.
    HttpResponse answer(const HttpRequest& request);
    // The same, where a read may be answered later from the store's thread: `done` is
    // called once, with the reply answer() would give.
    void answer(const HttpRequest& request, std::function<void(HttpResponse)> done);

private:
    // A read that has met every rule that needs no store, for the store to answer later.
    struct PendingRead {
        std::string tree_path;
        std::optional<leaderboard_store::ChildQuery> query;
    };
    // A save that meets every other rule, whose replay is checked before it is made.
    struct PendingCheck {
        leaderboard_store::RecordWrite write;
        std::string install;
    };
    // A save that meets every rule that needs no store, for the store to make later, and
    // what its answer needs.
    struct PendingWrite {
        leaderboard_store::RecordWrite write;
        nlohmann::ordered_json body;
        std::string install;
        std::string client;
        std::optional<int> new_records_wait;
    };
    using Routed = std::variant<HttpResponse, PendingRead, PendingCheck, PendingWrite>;

    Routed route(const HttpRequest& request, bool may_wait, bool replay_checked = false);
    Routed api(const HttpRequest& request, const std::string& path, bool may_wait, bool replay_checked);
    Routed read(const std::string& tree_path, const HttpRequest& request, bool may_wait);
    HttpResponse logged(const std::string& method, const std::string& target, HttpResponse response);
    Routed write(const std::string& tree_path, const HttpRequest& request, bool may_wait, bool replay_checked);
    // The answer to a save once the store has answered it, and the budgets it uses up.
    HttpResponse after_write(const PendingWrite& pending, const leaderboard_store::WriteResult& outcome);
    void write_later(const HttpRequest& request, PendingWrite pending, leaderboard_store::AsyncReads& calls,
                     std::function<void(HttpResponse)> done);
    void answer_checked(const HttpRequest& request, PendingCheck check, std::function<void(HttpResponse)> done);
    HttpResponse after_check(const HttpRequest& request, const ReplayGate::Refusal& refusal);
    HttpResponse send_list(const std::string& tree_path, const leaderboard_store::ChildQuery& query);
    std::optional<HttpResponse> refuse_target(const std::string& tree_path);
    HttpResponse reply(const leaderboard_store::Reply& reply);
    HttpResponse json_reply(int status, std::string text);
    // The answer to a write or its preflight carries the writing origin, not "*".
    HttpResponse for_writers(HttpResponse response) const;
    HttpResponse too_many(const std::string& what, int wait);
    bool is_api_path(const std::string& path) const;
    std::string client_of(const HttpRequest& request) const;
    std::unique_lock<std::mutex> store_lock();

    platform::Log& log_;
    ServerOptions options_;
    std::unique_ptr<leaderboard_store::RecordStore> store_;
    leaderboard_store::TreeService tree_;
    std::mutex store_mutex_; // held around the store when it is not safe from many threads
    ReplyCache cache_;
    RateLimiter by_address_, by_token_, new_records_;
    std::optional<StaticFiles> web_;
    std::unique_ptr<ReplayGate> replays_; // with replay checks
    HttpDaemon http_;
};

} // namespace vorla::server
