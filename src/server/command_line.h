#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorla::server {

struct CommandLine {
    std::filesystem::path db; // the SQLite file, or
    std::string redis;        // a Redis URL
    int port = -1;
    std::string host = "127.0.0.1";
    std::size_t threads = 4;
    std::vector<std::string> apps = {"Vorla"};
    std::optional<std::filesystem::path> web;
    std::optional<std::string> allow_origin; // default: "*", or with --web only its own pages
    std::size_t max_connections = 10000;
    std::size_t connections_per_address = 256;
    double requests_per_second = 50;
    double writes_per_minute = 10;
    double new_records_per_minute = 5;
    std::size_t proxy_hops = 0;                        // --behind-proxy is 1
    std::optional<std::filesystem::path> verify_scene; // --verify-replays: new bests need their replay
    std::size_t verify_threads = 2;
    double replay_cpu_ms = 5000;
    double install_replay_cpu_ms = 20000;
};

// Three outcomes: options set, a problem to report, or neither.
struct ParsedCommandLine {
    std::optional<CommandLine> options;
    std::string problem; // empty with no options: help was asked for
};

// Expects the arguments without the program name, because the first element is already read as an
// option. When an option is repeated, the last value wins.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// The origin whose pages may write through a browser: --allow-origin, else "*" for a server of
// the API alone, and none (only its own pages) for a server of the page too, whose own page is
// the only one it was set up for.
std::optional<std::string> writing_origin(const CommandLine& line);

inline constexpr const char* usage =
    "usage: vorla-leaderboard (--db FILE | --redis URL) --port N [options]\n"
    "  --db FILE                    the SQLite file of the leaderboard (made when absent)\n"
    "  --redis URL                  redis://HOST:PORT[/DB] or unix:///PATH[?db=DB], for many servers over one Redis\n"
    "  --port N                     the TCP port, 0 for any free one (the port is printed)\n"
    "  --host ADDRESS               the address to listen on (default 127.0.0.1)\n"
    "  --threads N                  event loops, each serving many connections (default 4)\n"
    "  --apps NAME[,NAME...]        the leaderboards kept (default Vorla)\n"
    "  --web DIR                    serve the web build from DIR beside the API\n"
    "  --allow-origin ORIGIN        the origin whose pages may write (default *, with --web only its own)\n"
    "  --max-connections N          open connections at most (default 10000)\n"
    "  --connections-per-address N  open connections from one address, 0 for no limit (default 256)\n"
    "  --requests-per-second N      API requests from one address, 0 for no limit (default 50)\n"
    "  --writes-per-minute N        writes by one install, 0 for no limit (default 10)\n"
    "  --new-records-per-minute N   new records from one address (burst 12 times that), 0 for no limit (default 5)\n"
    "  --behind-proxy               take the client address from X-Forwarded-For's last entry\n"
    "  --proxy-hops N               behind N proxies: the entry N from X-Forwarded-For's end\n"
    "  --verify-replays SCENE       store a new best only when its replay, played on this scene file, backs it\n"
    "  --verify-threads N           replays checked at once (default 2)\n"
    "  --replay-cpu-ms N            CPU one replay may take (default 5000)\n"
    "  --install-replay-cpu-ms N    CPU one install's replays may take a minute, 0 for no limit (default 20000)\n";

} // namespace vorla::server
