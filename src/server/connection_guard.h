#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

struct sockaddr;

namespace vorla::server {

// Watches every open connection so that slow clients cannot hold the server's slots:
// - connections per client, counted by address_key (an IPv6 /64 is one client);
// - a whole deadline for each request to arrive, head and body, counted from the moment the
//   connection starts waiting for it (its opening, or the end of the request before): a
//   client that trickles a byte now and then is closed when it passes, however it trickles;
// - when every slot is taken, room for a new connection: the client holding the most
//   connections gives up the one that has waited longest for its request when the newcomer's
//   client holds fewer, so a flood from a few addresses cannot keep out one more; failing
//   that, the connection that has waited longest gives way, so slow clients make room.
// A connection is closed by shutting its socket down; the HTTP library then sees it end and
// frees it. Thread-safe: the library calls in from all its event loops.
class ConnectionGuard {
public:
    using Clock = std::chrono::steady_clock;
    struct Settings {
        std::size_t max_connections = 10000;
        std::size_t per_client = 0; // 0: no limit
        std::chrono::milliseconds request_deadline{5000};
    };
    struct Entry;

    explicit ConnectionGuard(Settings settings);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    void start(); // the thread that closes connections past their deadline
    void stop();

    // Whether a new connection from `address` may open; may close another to make room.
    bool admit(const sockaddr* address);
    Entry* opened(const sockaddr* address, int socket);
    void closed(Entry* entry);
    // The request the connection waited for has arrived whole (or was refused).
    static void request_read(Entry* entry);
    // The connection waits for its next request from now on.
    static void waiting(Entry* entry);

    std::size_t open() const;
    // Connections closed so far for passing their deadline, and to make room.
    std::uint64_t closed_late() const { return closed_late_; }
    std::uint64_t closed_for_room() const { return closed_for_room_; }

private:
    void watch();
    bool make_room(const std::string& client, Clock::time_point now);
    bool room_from_the_heaviest(const std::string& client);

    Settings settings_;
    mutable std::mutex mutex_;
    std::unordered_set<Entry*> entries_;
    std::unordered_map<std::string, std::unordered_set<Entry*>> per_client_;
    std::atomic<std::uint64_t> closed_late_{0}, closed_for_room_{0};
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace vorla::server
