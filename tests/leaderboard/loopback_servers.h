#pragma once
// Servers on loopback for what the leaderboard server never does: one that never answers,
// and one in the same JSON-tree convention whose records hold what no client can write
// (the leaderboard server refuses a bad "Score" and its store cannot hold one).
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace vorla::test {

// Accepts connections (the kernel completes them) and never replies.
class SilentServer {
public:
    SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(fd_, 16), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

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
