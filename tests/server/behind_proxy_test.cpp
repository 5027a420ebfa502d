// Behind HAProxy and nginx as Debian ships them, on loopback: the client a rate limit counts
// is the one the proxy saw, whatever X-Forwarded-For lines the client sent of its own.
#include "raw_connection.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this. The proxy is started with the test's own
// environment.
extern char** environ;

namespace vorla::test {
using namespace vorla::server;
namespace {

enum class Proxy { haproxy, nginx };

// GoogleTest finds this by argument-dependent lookup and prints the proxy's name instead of the
// enum's bytes.
void PrintTo(Proxy proxy, std::ostream* out) { *out << (proxy == Proxy::haproxy ? "haproxy" : "nginx"); }

// Returns an empty string if the program is not there or may not be run, which makes SetUp skip
// the test.
std::string program_path(Proxy proxy) {
    for (const char* path : {proxy == Proxy::haproxy ? "/usr/sbin/haproxy" : "/usr/sbin/nginx"})
        if (::access(path, X_OK) == 0) return path;
    return {};
}

// Both configurations make the proxy append the address it sees to X-Forwarded-For, keeping what
// the client sent.
std::string config_of(Proxy proxy, int listen, int server, const std::filesystem::path& dir) {
    if (proxy == Proxy::haproxy)
        return fmt::format(R"(global
    maxconn 64
defaults
    mode http
    timeout connect 2s
    timeout client 10s
    timeout server 10s
frontend players
    bind 127.0.0.1:{}
    option forwardfor
    default_backend board
backend board
    server one 127.0.0.1:{}
)",
                           listen, server);
    auto d = dir.string();
    // With no daemon and no master process, nginx stays the one process that was spawned, so the
    // signal and the wait in stop_proxy reach it. Its pid file, error log and temporary folders
    // are kept in the scratch folder. Doubled braces are literal ones for fmt, and the numbered
    // fields let the folder be used repeatedly.
    return fmt::format(R"(daemon off;
master_process off;
pid {0}/nginx.pid;
error_log {0}/error.log;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {0}/body;
    proxy_temp_path {0}/proxy;
    fastcgi_temp_path {0}/fastcgi;
    uwsgi_temp_path {0}/uwsgi;
    scgi_temp_path {0}/scgi;
    server {{
        listen 127.0.0.1:{1};
        location / {{
            proxy_pass http://127.0.0.1:{2};
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
        }}
    }}
}}
)",
                       d, listen, server);
}

class BehindProxy : public testing::TestWithParam<Proxy> {
protected:
    void SetUp() override {
        auto program = program_path(GetParam());
        // Skipping ends SetUp before anything is started. TearDown still runs, and does nothing
        // because pid_ is still -1.
        if (program.empty()) GTEST_SKIP() << "the proxy is not installed (scripts/setup installs it)";
        ServerOptions options;
        // One request is regained in 100 seconds, so after the burst of 3 the fourth is refused
        // however slow the machine is.
        options.address_requests_per_second = 0.01; // a burst, then nothing for the test's length
        options.address_burst = 3;
        options.proxy_hops = 1;
        server_ = std::make_unique<LeaderboardServer>(dir_ / "server.db", log_, options);
        // Port 0 lets the system choose; the port it chose is returned for the proxy's
        // configuration.
        int server_port = server_->start("127.0.0.1", 0);
        // Another process can take the free port before the proxy binds it, so each attempt picks
        // a new one.
        for (int attempt = 0; attempt < 5 && !up(); ++attempt) launch(program, server_port);
        ASSERT_TRUE(up()) << "the proxy did not start";
    }

    void TearDown() override { stop_proxy(); }

    void launch(const std::string& program, int server_port) {
        // Must come before pid_ is overwritten, or a proxy from an earlier attempt would be left
        // running.
        stop_proxy();
        port_ = free_port();
        auto config = dir_ / "proxy.conf";
        std::ofstream(config) << config_of(GetParam(), port_, server_port, dir_.path());
        std::vector<std::string> args = {program, GetParam() == Proxy::haproxy ? "-f" : "-c", config.string()};
        if (GetParam() == Proxy::nginx) args = {program, "-p", dir_.path().string(), "-c", config.string()};
        if (GetParam() == Proxy::haproxy) args.push_back("-db");
        // These pointers go into the strings of args, which must not change from here until the
        // spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Output and errors go to one file through two descriptors; appending keeps them from
        // overwriting each other.
        posix_spawn_file_actions_addopen(&files, 1, (dir_ / "proxy.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (dir_ / "proxy.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        // Waits up to 50 x 50 ms = 2.5 seconds, and stops as soon as the port accepts.
        for (int i = 0; i < 50 && !up(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Only tries to connect and sends no request. Without a started process it answers false and
    // does not try the port.
    bool up() {
        if (pid_ <= 0) return false;
        test::RawConnection c(port_);
        return c.connected();
    }

    // Waits for the process to end, so its port and files are released before a new launch or the
    // removal of the folder. Resetting pid_ makes a second call harmless.
    void stop_proxy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // A read through the proxy from `source`, with the client's own X-Forwarded-For line.
    int read_from(const char* source, const std::string& spoofed) {
        test::RawConnection c(port_, source);
        c.send("GET /Vorla/Users/-NzAAAAAAAAAAAAAAAAA.json HTTP/1.1\r\nHost: board\r\nX-Forwarded-For: " + spoofed +
               "\r\nConnection: close\r\n\r\n");
        auto responses = test::split_responses(c.receive_all(std::chrono::milliseconds(3000)));
        // 0 stands for no response at all, which matches no expected status.
        return responses.empty() ? 0 : responses.front().status;
    }

    // Members are destroyed in reverse order: the server goes before the log and the folder with
    // its database.
    test::TempDir dir_;
    platform::NullLog log_;
    std::unique_ptr<LeaderboardServer> server_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_P(BehindProxy, ASpoofedForwardedForLineDoesNotMakeANewClient) {
    std::vector<int> statuses;
    for (int i = 0; i < 6; ++i) statuses.push_back(read_from("127.0.0.2", fmt::format("198.51.100.{}", i + 1)));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429, 429}))
        << "each spoofed address would have had a burst of its own";
    // Another client behind the same proxy keeps its own burst.
    EXPECT_EQ(read_from("127.0.0.3", "127.0.0.2"), 200);
}

// The names become part of the test names, where only letters and digits are sure to be accepted.
INSTANTIATE_TEST_SUITE_P(Proxies, BehindProxy, testing::Values(Proxy::haproxy, Proxy::nginx),
                         [](const auto& info) { return info.param == Proxy::haproxy ? "HAProxy" : "Nginx"; });

} // namespace
} // namespace vorla::test
