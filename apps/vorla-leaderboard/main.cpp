// vorla-leaderboard: the leaderboard server that players share.
#include "server/command_line.h"
#include "server/file_limit.h"
#include "server/leaderboard_server.h"

#include "leaderboard_store/redis_store.h"
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

namespace {

using namespace vorla;

// An empty Redis address picks the SQLite file at `line.db`; otherwise the Redis store is built
// with `line.threads` as its connection count.
std::unique_ptr<leaderboard_store::RecordStore> open_store(const server::CommandLine& line, platform::Log& log) {
    if (line.redis.empty()) return std::make_unique<leaderboard_store::SqliteStore>(line.db);
    // A pipelined connection for each event loop: with one alone, its thread would be where
    // every reply of the instance waits to be turned into an answer.
    auto redis =
        std::make_unique<leaderboard_store::RedisStore>(line.redis, std::chrono::milliseconds(1000), line.threads);
    try {
        // Only StoreUnavailable is absorbed here, and the store is still returned. Anything else
        // thrown passes through run to main, which ends with exit code 1.
        redis->prepare();
    } catch (const leaderboard_store::StoreUnavailable& e) {
        log.write(
            fmt::format("vorla-leaderboard: {}; serving anyway, and Redis is checked again when it is back", e.what()));
    }
    return redis;
}

server::ServerOptions options_of(const server::CommandLine& line) {
    server::ServerOptions options;
    options.http.threads = line.threads;
    options.http.max_connections = line.max_connections;
    options.http.connections_per_address = line.connections_per_address;
    options.apps = line.apps;
    options.web = line.web;
    options.allow_origin = server::writing_origin(line);
    options.address_requests_per_second = line.requests_per_second;
    // Two seconds' worth of requests: at 10 a second the burst is 20.
    options.address_burst = 2 * line.requests_per_second;
    options.token_writes_per_minute = line.writes_per_minute;
    options.token_burst = line.writes_per_minute;
    options.address_new_records_per_minute = line.new_records_per_minute;
    // Twelve minutes' worth: at 5 new records a minute the burst is 60.
    options.address_new_records_burst = 12 * line.new_records_per_minute;
    options.proxy_hops = line.proxy_hops;
    // Without a scene to verify on, `replay_checks` keeps its default; run tests the same option
    // before it logs that replays are checked.
    if (line.verify_scene)
        options.replay_checks = server::ReplayCheckOptions{.scene = *line.verify_scene,
                                                           .threads = line.verify_threads,
                                                           .cpu_ms_per_replay = line.replay_cpu_ms,
                                                           .cpu_ms_per_install = line.install_replay_cpu_ms};
    return options;
}

int run(const server::CommandLine& line) {
    // Blocked before any thread starts, so every thread inherits it and the wait below is
    // the one place that sees SIGINT and SIGTERM: shutdown runs as ordinary code.
    sigset_t signals;
    // A local sigset_t starts with indeterminate contents, so it is emptied before signals are
    // added.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto log = platform::make_console_log();
    auto options = options_of(line);
    auto fit = server::fit_connections_to_file_limit(options.http.max_connections, line.web ? 2 : 1);
    // The fitted count has to replace the requested one before the server is built from these
    // options.
    options.http.max_connections = fit.connections;
    log->write("vorla-leaderboard: " + fit.line);
    // `log` is declared before `server`, so it is destroyed after it and is still there while the
    // server is torn down.
    server::LeaderboardServer server(open_store(line, *log), *log, options);
    int port = server.start(line.host, line.port);
    auto store = line.redis.empty() ? line.db.string() : line.redis;
    if (line.verify_scene)
        log->write("vorla-leaderboard: a new best is stored only when its replay backs it, played on " +
                   line.verify_scene->string());
    std::printf("vorla-leaderboard listening on %s:%d, store %s\n", line.host.c_str(), port, store.c_str());
    // Into a pipe or file stdout is fully buffered, and sigwait blocks next: without the flush a
    // waiting reader would not see the line until exit.
    std::fflush(stdout);
    int received = 0;
    // A signal that came during startup stayed pending while blocked, so it is taken here at once.
    // Either signal leads to the same stop, so `received` is not looked at.
    sigwait(&signals, &received);
    server.stop();
    return 0;
}

} // namespace

// Exit codes: 0 after a signalled stop or when only the usage text is printed, 2 for a command
// line with a problem, 1 for an exception out of run.
int main(int argc, char** argv) {
    auto parsed = server::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        if (!parsed.problem.empty()) std::fprintf(stderr, "vorla-leaderboard: %s\n", parsed.problem.c_str());
        std::fputs(server::usage, parsed.problem.empty() ? stdout : stderr);
        return parsed.problem.empty() ? 0 : 2;
    }
    try {
        return run(*parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorla-leaderboard: %s\n", e.what());
        return 1;
    }
}
