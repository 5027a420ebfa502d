#include "server/command_line.h"

#include <fmt/format.h>

#include <charconv>

namespace vorla::server {
namespace {

std::optional<long> read_number(const std::string& text, long min, long max) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

std::optional<std::string> set_option(CommandLine& line, const std::string& name, const std::string& value) {
    if (name == "--db") {
        if (value.empty()) return "--db needs a file";
        line.db = value;
    } else if (name == "--host") {
        if (value.empty()) return "--host needs an address";
        line.host = value;
    } else if (name == "--port") {
        auto port = read_number(value, 0, 65535);
        if (!port) return fmt::format("--port takes a number from 0 to 65535, not \"{}\"", value);
        line.port = static_cast<int>(*port);
    } else if (name == "--threads") {
        auto threads = read_number(value, 1, 256);
        if (!threads) return fmt::format("--threads takes a number from 1 to 256, not \"{}\"", value);
        line.threads = static_cast<std::size_t>(*threads);
    } else {
        return fmt::format("unknown option \"{}\"", name);
    }
    return std::nullopt;
}

} // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i] == "--help" || args[i] == "-h") return {};
        if (i + 1 >= args.size()) return {std::nullopt, fmt::format("{} needs a value", args[i])};
        if (auto problem = set_option(line, args[i], args[i + 1])) return {std::nullopt, *problem};
    }
    if (line.db.empty()) return {std::nullopt, "--db is required"};
    if (line.port < 0) return {std::nullopt, "--port is required"};
    return {line, {}};
}

} // namespace vorla::server
