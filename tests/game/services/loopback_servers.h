#pragma once
// Servers on loopback for what the leaderboard server never does: one that never answers,
// and one in the same JSON-tree convention whose records hold what no client can write
// (the leaderboard server refuses a bad "Score" and its store cannot hold one).
#include "support/silent_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>

namespace vorla::test {

// Answers the list query with `list` and every record read with `record`, as JSON text.
class FixedReplyServer {
public:
    FixedReplyServer(std::string list, std::string record) : list_(std::move(list)), record_(std::move(record)) {
        server_.Get(R"(/Vorla/Users\.json)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(list_, "application/json");
        });
        server_.Get(R"(/Vorla/Users/[^/]+\.json)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(record_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server that has begun listening.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FixedReplyServer() {
        server_.stop();
        thread_.join();
    }
    FixedReplyServer(const FixedReplyServer&) = delete;
    FixedReplyServer& operator=(const FixedReplyServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::string list_, record_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace vorla::test

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace vorla::test {

// A server in front of the board that goes wrong in the ways a network and a gateway do.
// Each connection gets one answer and is closed; list reads get `list`, record reads `record`.
class MisbehavingServer {
public:
    enum class Fault {
        none,      // answers well
        slow,      // answers well after `delay`
        drop,      // reads the request and closes the connection
        late,      // answers well after `delay`, meant to be past the client's timeout
        junk,      // a page of HTML with 200
        half_json, // the first half of a good answer
        gateway,   // 502 with a gateway's page
    };

    MisbehavingServer(Fault fault, std::string list, std::string record,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : fault_(fault), list_(std::move(list)), record_(std::move(record)), delay_(delay),
          fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        port_ = listen_on_loopback(fd_);
        acceptor_ = std::thread([this] { accept_all(); });
    }
    ~MisbehavingServer() {
        stopping_ = true;
        acceptor_.join();
        for (auto& t : connections_) t.join();
        ::close(fd_);
    }
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void accept_all() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(fd_, nullptr, nullptr);
            if (connection >= 0) connections_.emplace_back([this, connection] { serve(connection); });
        }
    }

    // Sleeps in short steps, so a stopping server does not wait out a long delay.
    void pause(std::chrono::milliseconds delay) const {
        const auto until = std::chrono::steady_clock::now() + delay;
        while (!stopping_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    static std::string response(int status, const char* reason, const char* type, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    void serve(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const auto n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, std::size_t(n));
        }
        const bool list = request.rfind("GET /Vorla/Users.json", 0) == 0;
        const std::string& good = list ? list_ : record_;
        std::string answer;
        switch (fault_) {
        case Fault::drop: break;
        case Fault::slow:
        case Fault::late: pause(delay_); [[fallthrough]];
        case Fault::none: answer = response(200, "OK", "application/json", good); break;
        case Fault::junk:
            answer = response(200, "OK", "text/html", "<html><body>Sign in to the network</body></html>");
            break;
        case Fault::half_json: answer = response(200, "OK", "application/json", good.substr(0, good.size() / 2)); break;
        case Fault::gateway: answer = response(502, "Bad Gateway", "text/html", "<html>502 Bad Gateway</html>"); break;
        }
        if (!answer.empty()) ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(connection);
    }

    Fault fault_;
    std::string list_, record_;
    std::chrono::milliseconds delay_;
    int fd_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_; // only the acceptor adds to it
};

} // namespace vorla::test
