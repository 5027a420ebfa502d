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
