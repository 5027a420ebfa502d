// vorla-leaderboard: the leaderboard server that players share.
#include "server/command_line.h"
#include "server/leaderboard_server.h"

#include "platform/core/log.h"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <thread>

namespace {

// Blocks SIGINT and SIGTERM in every thread, and stops the server from a thread that waits
// for them, so shutdown runs as ordinary code rather than in a signal handler.
std::thread stop_on_signal(vorla::server::LeaderboardServer& server) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return std::thread([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
}

int run(const vorla::server::CommandLine& line) {
    auto log = vorla::platform::make_console_log();
    vorla::server::ServerOptions options;
    options.threads = line.threads;
    vorla::server::LeaderboardServer server(line.db, *log, options);
    int port = server.bind(line.host, line.port);
    auto waiter = stop_on_signal(server);
    std::printf("vorla-leaderboard listening on %s:%d, store %s\n", line.host.c_str(), port, line.db.c_str());
    std::fflush(stdout);
    server.serve();
    // The waiter is still in sigwait when serving ended for another reason: wake it.
    if (waiter.joinable()) {
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = vorla::server::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        if (!parsed.problem.empty()) std::fprintf(stderr, "vorla-leaderboard: %s\n", parsed.problem.c_str());
        std::fputs(vorla::server::usage, parsed.problem.empty() ? stdout : stderr);
        return parsed.problem.empty() ? 0 : 2;
    }
    try {
        return run(*parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorla-leaderboard: %s\n", e.what());
        return 1;
    }
}
