#pragma once
// A real redis-server for a test, on a free loopback port (or a unix socket) in a scratch
// folder, stopped with the test. Tests skip when redis-server is not installed.
#include "support/free_port.h"
#include "support/scratch_folder.h"

#include <hiredis/hiredis.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorla::test {

#define VORLA_SKIP_WITHOUT_REDIS()                                                                                     \
    if (!::vorla::test::RedisServer::installed())                                                                      \
    GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)"

class RedisServer {
public:
    struct Options {
        bool unix_socket = false;
        bool fsync_always = false; // append-only file, fsync on every write
    };

    // A fixed command line of our own: nothing from outside reaches the shell.
    static bool installed() {
        return std::system("command -v redis-server >/dev/null 2>&1") == 0; // NOLINT(cert-env33-c)
    }

    RedisServer() : RedisServer(Options{false, false}) {}
    explicit RedisServer(Options options) : options_(options) {
        // A port found free can be taken by another test's Redis before ours binds it: ours
        // then exits, and a new port is tried.
        for (int attempt = 0;; ++attempt) {
            if (!options_.unix_socket) port_ = free_port();
            try {
                start();
                return;
            } catch (const std::runtime_error&) {
                stop(SIGKILL);
                if (attempt == 4 || options_.unix_socket) throw;
            }
        }
    }
    ~RedisServer() { stop(SIGKILL); }
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    std::string url() const {
        return options_.unix_socket ? "unix://" + socket_path() : "redis://127.0.0.1:" + std::to_string(port_);
    }
    const std::filesystem::path& folder() const { return dir_.path(); }

    // Starts it again on the same port and folder, with what its append-only file kept.
    void start() {
        std::vector<std::string> args = {"redis-server",
                                         "--bind",
                                         "127.0.0.1",
                                         "--port",
                                         std::to_string(port_),
                                         "--dir",
                                         dir_.path().string(),
                                         "--save",
                                         "",
                                         "--logfile",
                                         (dir_ / "redis.log").string(),
                                         "--appendonly",
                                         options_.fsync_always ? "yes" : "no",
                                         "--appendfsync",
                                         "always"};
        if (options_.unix_socket) args.insert(args.end(), {"--unixsocket", socket_path(), "--unixsocketperm", "700"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "redis-server", nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start redis-server");
        wait_until_ready();
    }

    // SIGKILL for a crash, SIGTERM for a clean stop.
    void stop(int signal = SIGTERM) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // SIGSTOP: a Redis that holds connections open and answers nothing. Returns once it has
    // stopped (a signal takes effect when the process next runs, which on a busy machine can
    // be after the caller's next request).
    void freeze() {
        ::kill(pid_, SIGSTOP);
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED);
    }
    void thaw() { ::kill(pid_, SIGCONT); }

private:
    std::string socket_path() const { return (dir_ / "redis.sock").string(); }

    void wait_until_ready() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            timeval tv{0, 200000};
            redisContext* c = options_.unix_socket ? redisConnectUnixWithTimeout(socket_path().c_str(), tv)
                                                   : redisConnectWithTimeout("127.0.0.1", port_, tv);
            bool ready = false;
            if (c && !c->err) {
                // Ours, not another test's Redis on the same port.
                auto* reply = static_cast<redisReply*>(redisCommand(c, "INFO server"));
                ready = reply && reply->type == REDIS_REPLY_STRING &&
                        std::string(reply->str, reply->len).find("process_id:" + std::to_string(pid_) + "\r") !=
                            std::string::npos;
                if (reply) freeReplyObject(reply);
            }
            if (c) redisFree(c);
            if (ready) return;
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("redis-server exited: its port was taken");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("redis-server did not come up");
    }

    Options options_;
    ScratchFolder dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace vorla::test
