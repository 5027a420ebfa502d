#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorla::server {

struct CommandLine {
    std::filesystem::path db;
    int port = -1;
    std::string host = "127.0.0.1";
    std::size_t threads = 8;
};

struct ParsedCommandLine {
    std::optional<CommandLine> options;
    std::string problem;   // empty with no options: help was asked for
};

// vorla-leaderboard --db FILE --port N [--host ADDRESS] [--threads N]
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

inline constexpr const char* usage =
    "usage: vorla-leaderboard --db FILE --port N [--host ADDRESS] [--threads N]\n"
    "  --db FILE        the SQLite file of the leaderboard (made when absent)\n"
    "  --port N         the TCP port, 0 for any free one (the port is printed)\n"
    "  --host ADDRESS   the address to listen on (default 127.0.0.1)\n"
    "  --threads N      connections served at once (default 8)\n";

} // namespace vorla::server
