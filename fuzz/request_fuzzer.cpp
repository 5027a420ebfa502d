// Feeds requests to the leaderboard server's handling (routing, path and query decoding,
// JSON bodies, the rules, the store) and checks what it answers. The input is a request in
// text: "METHOD TARGET", header lines, an empty line, the body.
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace vorla;

std::string_view next_line(std::string_view& text) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

server::HttpRequest read_request(std::string_view text) {
    server::HttpRequest request;
    auto first = next_line(text);
    auto space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    auto target = space == std::string_view::npos ? std::string_view("/") : first.substr(space + 1);
    auto question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
        auto query = target.substr(question + 1);
        while (!query.empty()) {
            auto amp = query.find('&');
            auto pair = query.substr(0, amp);
            auto equals = pair.find('=');
            request.query.emplace_back(pair.substr(0, equals),
                                       equals == std::string_view::npos ? "" : pair.substr(equals + 1));
            query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        }
    }
    for (auto line = next_line(text); !line.empty(); line = next_line(text)) {
        auto colon = line.find(':');
        auto value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = std::string(text.substr(0, 8192));
    request.client_address = "127.0.0.1";
    return request;
}

server::LeaderboardServer& leaderboard() {
    static platform::NullLog log;
    static server::LeaderboardServer instance = [] {
        server::ServerOptions options;
        options.address_requests_per_second = 0;
        options.token_writes_per_minute = 0;
        return server::LeaderboardServer(std::make_unique<leaderboard_store::SqliteStore>(":memory:"), log, options);
    }();
    return instance;
}

[[noreturn]] void fault(const char* what, const server::HttpResponse& response) {
    std::fprintf(stderr, "%s: %d %s\n", what, response.status, response.body.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto request = read_request(std::string_view(reinterpret_cast<const char*>(data), size));
    auto response = leaderboard().answer(request);
    static const std::set<int> known = {200, 204, 400, 401, 403, 404, 405, 429};
    // A store in memory never fails, so a 5xx is the server's own fault.
    if (!known.count(response.status)) fault("unexpected status", response);
    // Every answer of the API is JSON (a preflight's is empty), and every refusal says why.
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    if (response.status == 204 ? !response.body.empty() : body.is_discarded())
        fault("a reply that is not JSON", response);
    if (response.status >= 400 && !(body.is_object() && body.contains("error")))
        fault("an error without its text", response);
    return 0;
}
