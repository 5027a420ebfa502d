#pragma once
#include "platform/database/leaderboard_store.h"
#include "platform/database/tree_service.h"
#include "server/reply_cache.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace vorla::platform {
class Log;
}

namespace vorla::server {

struct ServerOptions {
    std::size_t threads = 8;            // connections served at once
    std::size_t max_body_bytes = 4096;  // a valid update is well under 1 KiB
    int max_json_depth = 8;
    std::chrono::seconds io_timeout{5};
};

// The shared leaderboard over HTTP: serves the requests the REST client makes, on the store
// the embedded client uses, and refuses everything else with {"error": "..."} and a 4xx.
// Each request is one store call under one lock, so one transaction.
class LeaderboardServer {
public:
    // Opens the store; throws platform::database::StoreError when it cannot.
    LeaderboardServer(const std::filesystem::path& store_file, platform::Log& log, ServerOptions options = {});
    ~LeaderboardServer();   // stops serving
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Binds to host:port (0 picks a free port) and returns the port. Throws std::runtime_error.
    int bind(const std::string& host, int port);
    // Serves on this thread until stop().
    void serve();
    // bind(), then serve() on a thread of its own.
    int start(const std::string& host, int port);
    // Any thread; waits for the serving thread that start() made.
    void stop();

private:
    void routes();
    void on_get(const httplib::Request& request, httplib::Response& response);
    // Under the store lock.
    void send_list(const std::string& path, const platform::database::ChildQuery& query, httplib::Response& response);
    void on_patch(const httplib::Request& request, httplib::Response& response);
    void on_other(const httplib::Request& request, httplib::Response& response);
    void on_log(const httplib::Request& request, const httplib::Response& response);

    platform::Log& log_;
    ServerOptions options_;
    std::mutex store_mutex_;
    platform::database::LeaderboardStore store_;
    platform::database::TreeService tree_;
    ReplyCache cache_;
    std::unique_ptr<httplib::Server> http_;
    std::atomic<bool> serving_{false}, stopped_{false}, finished_{false};
    std::thread thread_;
};

} // namespace vorla::server
