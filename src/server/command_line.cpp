/*
 * Turns the argument list into a CommandLine or a problem text. parse_command_line walks the list
 * and hands each name and value pair to set_option, whose setters return nullopt on success; the
 * first problem ends the parse. Checks on the options as a whole wait until after the loop,
 * because options may come in any order.
 */
#include "server/command_line.h"

#include "leaderboard_store/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace vorla::server {
namespace {

std::optional<long> read_number(const std::string& text, long min, long max) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "80x" is refused by the end check;
    // empty and overflowing text set the error.
    if (error != std::errc{} || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

// Leaves the field untouched on a problem. min must not be negative, or the cast to std::size_t
// could wrap.
std::optional<std::string> set_count(std::size_t& field, const std::string& name, const std::string& value, long min,
                                     long max) {
    auto number = read_number(value, min, max);
    if (!number) return fmt::format("{} takes a number from {} to {}, not \"{}\"", name, min, max, value);
    field = static_cast<std::size_t>(*number);
    return std::nullopt;
}

std::optional<std::string> set_rate(double& field, const std::string& name, const std::string& value) {
    std::size_t count = 0;
    auto problem = set_count(count, name, value, 0, 1000000);
    // A refused value stores 0 here, so the caller must drop the line on a problem, as
    // parse_command_line does.
    field = static_cast<double>(count);
    return problem;
}

std::optional<std::string> set_apps(CommandLine& line, const std::string& value) {
    // The names given replace the list the line held before, so a second --apps overrides the
    // first instead of adding to it.
    line.apps.clear();
    std::size_t start = 0;
    // The <= lets a trailing comma yield one last empty name: for "a," start becomes 2, equal to
    // the size, and the empty name still goes to is_safe_segment.
    while (start <= value.size()) {
        auto comma = value.find(',', start);
        auto app = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!leaderboard_store::rules::is_safe_segment(app))
            return fmt::format("--apps takes names of 1 to 64 of A-Z a-z 0-9 _ -, not \"{}\"", app);
        line.apps.push_back(app);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return std::nullopt;
}

// Stores one value, or returns the text that says why not. An option given twice keeps its last
// value.
std::optional<std::string> set_option(CommandLine& line, const std::string& name, const std::string& value) {
    if (name == "--db") {
        if (value.empty()) return "--db needs a file";
        line.db = value;
    } else if (name == "--redis") {
        if (value.empty()) return "--redis needs a URL";
        line.redis = value;
    } else if (name == "--host") {
        if (value.empty()) return "--host needs an address";
        line.host = value;
    } else if (name == "--port") {
        // set_count writes a std::size_t, so the port passes through a local; its limit of 65535
        // fits an int.
        std::size_t port = 0;
        if (auto problem = set_count(port, name, value, 0, 65535)) return problem;
        line.port = static_cast<int>(port);
    } else if (name == "--threads") {
        return set_count(line.threads, name, value, 1, 256);
    } else if (name == "--apps") {
        return set_apps(line, value);
    } else if (name == "--web") {
        if (value.empty()) return "--web needs a folder";
        line.web = value;
    } else if (name == "--allow-origin") {
        if (value.empty()) return "--allow-origin needs an origin";
        line.allow_origin = value;
    } else if (name == "--max-connections") {
        return set_count(line.max_connections, name, value, 1, 1000000);
    } else if (name == "--connections-per-address") {
        return set_count(line.connections_per_address, name, value, 0, 1000000);
    } else if (name == "--proxy-hops") {
        return set_count(line.proxy_hops, name, value, 1, 16);
    } else if (name == "--requests-per-second") {
        return set_rate(line.requests_per_second, name, value);
    } else if (name == "--writes-per-minute") {
        return set_rate(line.writes_per_minute, name, value);
    } else if (name == "--new-records-per-minute") {
        return set_rate(line.new_records_per_minute, name, value);
    } else if (name == "--verify-replays") {
        if (value.empty()) return "--verify-replays needs the scene file";
        line.verify_scene = value;
    } else if (name == "--verify-threads") {
        return set_count(line.verify_threads, name, value, 1, 256);
    } else if (name == "--replay-cpu-ms") {
        std::size_t ms = 0;
        if (auto problem = set_count(ms, name, value, 1, 600000)) return problem;
        line.replay_cpu_ms = static_cast<double>(ms);
    } else if (name == "--install-replay-cpu-ms") {
        return set_rate(line.install_replay_cpu_ms, name, value);
    } else {
        return fmt::format("unknown option \"{}\"", name);
    }
    return std::nullopt;
}

} // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size();) {
        // Help returns neither a line nor a problem text. It is looked for only where an option
        // name stands: in "--port --help" it is taken as the port's value and refused.
        if (args[i] == "--help" || args[i] == "-h") return {};
        if (args[i] == "--behind-proxy") {
            // Keeps a larger count from an earlier --proxy-hops: 3 stays 3, and 0 becomes 1. The
            // flag has no value, so the walk moves on by one.
            line.proxy_hops = std::max<std::size_t>(line.proxy_hops, 1);
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) return {std::nullopt, fmt::format("{} needs a value", args[i])};
        if (auto problem = set_option(line, args[i], args[i + 1])) return {std::nullopt, *problem};
        i += 2;
    }
    // The two sides are equal when both stores are given or neither is, so exactly one passes.
    if (line.db.empty() == line.redis.empty()) return {std::nullopt, "give one of --db FILE and --redis URL"};
    // set_option stores only 0 to 65535, so a negative port means none was given, while an
    // explicit 0 passes.
    if (line.port < 0) return {std::nullopt, "--port is required"};
    return {line, {}};
}

// An explicit origin wins, even beside a web folder. A web folder alone gives no origin, and with
// neither the result is the wildcard.
std::optional<std::string> writing_origin(const CommandLine& line) {
    if (line.allow_origin) return line.allow_origin;
    if (line.web) return std::nullopt;
    return "*";
}

} // namespace vorla::server
