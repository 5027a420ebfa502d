#pragma once
#include "server/connection_guard.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace vorla::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A whole request, as it arrived: the path and the query still percent-encoded.
struct HttpRequest {
    std::string method;
    std::string path;
    HeaderList query;   // name and value pairs, still encoded, in order
    HeaderList headers; // names as sent
    std::string body;
    std::string client_address;

    // The first header of that name (any case), or "".
    std::string_view header(std::string_view name) const;
    // "/path?query" for log lines.
    std::string target() const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    HeaderList headers;
    int file = -1; // an open file to send in place of `body`; the response closes it
    std::uint64_t file_size = 0;
};

// Sends the reply to one request, from any thread, once; later calls are ignored, and so is
// a reply to a client that has gone.
class Responder {
public:
    struct Slot;
    explicit Responder(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    void operator()(HttpResponse response) const;

private:
    std::shared_ptr<Slot> slot_;
};

// What one connection may hold. Idle and slow connections cost a socket, never a thread.
struct HttpLimits {
    std::size_t threads = 4; // event loops, each serving many connections
    std::size_t max_connections = 10000;
    std::size_t connections_per_address = 0;   // 0: no limit
    std::size_t connection_memory = 16 * 1024; // request line and headers must fit in it
    std::size_t max_headers = 64;
    std::size_t max_body = 64 * 1024; // a save with its replay
    std::size_t max_query_params = 32;
    unsigned idle_timeout_seconds = 10;
    // A whole request, head and body, must arrive within this of the connection starting to
    // wait for it; a slow client is closed when it passes.
    unsigned request_deadline_ms = 5000;
};

// An event-driven HTTP/1.1 server (libmicrohttpd in epoll mode with a pool of event loops).
// It refuses before the handler sees them: heads over the memory limit (431), more than
// `max_headers` headers or `max_query_params` query parameters (431), bodies declared or
// streamed past `max_body` (413, as soon as the size passes it), compressed bodies (415),
// framing that a proxy could read otherwise (no Host or two, Content-Length with
// Transfer-Encoding, two lengths: 400) and transfer codings other than chunked (501); each
// refusal closes the connection. Pipelined requests are answered in order.
// A handler may answer later from another thread: its connection waits aside meanwhile and
// the event loop serves the others.
class HttpDaemon {
public:
    using Handler = std::function<void(const HttpRequest&, Responder)>;
    // Called with each line the library has to say (bind failures, broken connections).
    using Logger = std::function<void(std::string_view)>;

    HttpDaemon(HttpLimits limits, Handler handler, Logger logger);
    ~HttpDaemon(); // stops
    HttpDaemon(const HttpDaemon&) = delete;
    HttpDaemon& operator=(const HttpDaemon&) = delete;

    // Listens on host:port (0 picks a free port) and returns the port. Throws std::runtime_error.
    int start(const std::string& host, int port);
    // Answers 503 to requests still waiting, closes every connection; waits for handlers in
    // progress.
    void stop();

    // For the library's callbacks.
    struct Callbacks;

private:
    void log_refusal(const HttpRequest& request, const HttpResponse& response);
    ConnectionGuard* guard() const { return guard_.get(); }

    HttpLimits limits_;
    Handler handler_;
    Logger logger_;
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::mutex waiting_mutex_;
    std::unordered_set<Responder::Slot*> waiting_; // requests whose reply has not gone out
    std::unique_ptr<ConnectionGuard> guard_;
};

} // namespace vorla::server
