// Plays a sequence of requests against a fresh leaderboard server and checks every answer
// against a model of its documented rules: ranks by score, ties to who reached the score
// first, only records with points on the top, one record per install, a record belongs to
// the install that made it, and the budgets per address, per install and for new records
// per address (an IPv6 /64 is one address), where refused writes cost an install nothing.
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"
#include "server/leaderboard_server.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorla;
using Json = nlohmann::ordered_json;

// Budgets small enough for an input to use them up, and refills too slow to matter within one.
constexpr int address_burst = 24, install_burst = 3, new_records_burst = 2;

// Player ids as the game makes them (a 2024 time, then random digits), made so that their
// order by id is the reverse of their order here: only the time of a save may break a tie.
const std::array<std::string, 6> ids = {"-NnGsQ00zzzzzzzzzzz5", "-NnGsQ00zzzzzzzzzzz4", "-NnGsQ00zzzzzzzzzzz3",
                                        "-NnGsQ00zzzzzzzzzzz2", "-NnGsQ00zzzzzzzzzzz1", "-NnGsQ00zzzzzzzzzzz0"};
const std::array<std::string, 4> tokens = {std::string(64, 'a'), std::string(64, 'b'), std::string(64, 'c'),
                                           std::string(64, 'd')};
// Addresses and the client each counts as: the two in one /64 are one.
struct Address {
    const char* text;
    int client;
};
constexpr std::array<Address, 5> addresses = {
    {{"127.0.0.1", 0}, {"10.0.0.2", 1}, {"2001:db8::1", 2}, {"2001:db8::2", 2}, {"2001:db8:0:1::1", 3}}};
constexpr std::array<std::int64_t, 5> scores = {0, -1, -2, -7, -2147483648LL};
const std::array<std::optional<std::string>, 4> names = {"Ann", "", "Zoë 名前", std::nullopt};

struct Record {
    int owner;
    std::int64_t score;
    std::optional<std::string> name;
    int reached; // the save that set the score
};

struct Model {
    std::map<std::string, Record> records;
    std::array<int, 4> address_left{}, new_records_left{};
    std::array<int, 4> install_left{};
    int saves = 0;

    Model() {
        address_left.fill(address_burst);
        new_records_left.fill(new_records_burst);
        install_left.fill(install_burst);
    }

    bool ahead(const std::string& a, const std::string& b) const {
        const auto &x = records.at(a), &y = records.at(b);
        if (x.score != y.score) return x.score < y.score;
        if (x.reached != y.reached) return x.reached < y.reached;
        return a < b;
    }
    std::int64_t rank(const std::string& id) const {
        std::int64_t before = 0;
        for (const auto& [other, _] : records) before += ahead(other, id);
        return before + 1;
    }
    Json record_json(const std::string& id) const {
        const auto& r = records.at(id);
        Json j = Json::object();
        if (r.name) j["Name"] = *r.name;
        j["Score"] = r.score;
        j["Rank"] = rank(id);
        return j;
    }
    bool owns_a_record(int token) const {
        return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.second.owner == token; });
    }
};

struct Expected {
    int status;
    std::optional<Json> body; // checked when given
};

[[noreturn]] void fault(const char* what, const server::HttpRequest& request, const server::HttpResponse& response,
                        const Expected& expected) {
    std::fprintf(stderr, "%s: %s %s %s from %s\n  got %d %s\n  expected %d %s\n", what, request.method.c_str(),
                 request.target().c_str(), request.body.c_str(), request.client_address.c_str(), response.status,
                 response.body.c_str(), expected.status, expected.body ? expected.body->dump().c_str() : "(any)");
    std::abort();
}

void check(server::LeaderboardServer& board, const server::HttpRequest& request, const Expected& expected) {
    auto response = board.answer(request);
    if (response.status != expected.status) fault("status", request, response, expected);
    if (!expected.body) return;
    auto body = Json::parse(response.body, nullptr, false);
    // Member order matters: the top's members are in rank order.
    if (body.is_discarded() || body.dump() != expected.body->dump()) fault("body", request, response, expected);
}

server::HttpRequest request_of(const char* method, std::string path, int address) {
    server::HttpRequest request;
    request.method = method;
    request.path = std::move(path);
    request.client_address = addresses[static_cast<std::size_t>(address)].text;
    return request;
}

// A save of one record's score and name, with the rules in the order the server applies them.
void save(server::LeaderboardServer& board, Model& model, FuzzedDataProvider& in, int address) {
    const auto& id = ids[in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)];
    int token = in.ConsumeIntegralInRange<int>(0, tokens.size() - 1);
    int kind = in.ConsumeIntegralInRange<int>(0, 9);
    bool with_score = kind != 0, bad_score = kind == 1, bad_id = kind == 2, no_token = kind == 3;
    std::int64_t score = bad_score ? (in.ConsumeBool() ? 1 : -2147483649LL)
                                   : scores[in.ConsumeIntegralInRange<std::size_t>(0, scores.size() - 1)];
    auto name = names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
    auto target = bad_id ? std::string(20, '-') : id;

    Json body = Json::object();
    if (with_score) body[target + "/Score"] = score;
    if (name) body[target + "/Name"] = *name;
    if (body.empty()) body[target + "/Name"] = "Bo";
    auto request = request_of("PATCH", "/Vorla/Users.json", address);
    request.body = body.dump();
    if (!no_token) request.headers.emplace_back("X-Vorla-Token", tokens[static_cast<std::size_t>(token)]);

    int client = addresses[static_cast<std::size_t>(address)].client;
    auto answer = [&](int status) {
        check(board, request, {status, status == 200 ? std::optional<Json>(body) : std::nullopt});
    };
    if (model.address_left[client] == 0) return answer(429);
    --model.address_left[client];
    if (bad_score) return answer(400);
    if (no_token) return answer(401);
    if (model.install_left[token] == 0) return answer(429);
    if (bad_id) return answer(400);
    auto found = model.records.find(id);
    if (found != model.records.end()) {
        if (found->second.owner != token) return answer(403);
        --model.install_left[token];
        ++model.saves;
        if (body.contains(id + "/Name")) found->second.name = body[id + "/Name"].get<std::string>();
        if (with_score && score != found->second.score) {
            found->second.score = score;
            found->second.reached = model.saves;
        }
        return answer(200);
    }
    if (!with_score) return answer(400);
    if (model.owns_a_record(token)) return answer(403);
    if (model.new_records_left[client] == 0) return answer(429);
    --model.new_records_left[client];
    --model.install_left[token];
    ++model.saves;
    std::optional<std::string> stored_name;
    if (body.contains(id + "/Name")) stored_name = body[id + "/Name"].get<std::string>();
    model.records[id] = {token, score, stored_name, model.saves};
    answer(200);
}

void read_record(server::LeaderboardServer& board, Model& model, FuzzedDataProvider& in, int address) {
    const auto& id = ids[in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)];
    auto request = request_of("GET", "/Vorla/Users/" + id + ".json", address);
    int client = addresses[static_cast<std::size_t>(address)].client;
    if (model.address_left[client] == 0) return check(board, request, {429, std::nullopt});
    --model.address_left[client];
    check(board, request, {200, model.records.count(id) ? model.record_json(id) : Json(nullptr)});
}

void read_top(server::LeaderboardServer& board, Model& model, FuzzedDataProvider& in, int address) {
    constexpr std::array<int, 4> limits = {1, 3, 40, 100};
    int limit = limits[in.ConsumeIntegralInRange<std::size_t>(0, limits.size() - 1)];
    auto request = request_of("GET", "/Vorla/Users.json", address);
    request.query = {{"orderBy", "%22Score%22"}, {"limitToFirst", std::to_string(limit)}};
    int client = addresses[static_cast<std::size_t>(address)].client;
    if (model.address_left[client] == 0) return check(board, request, {429, std::nullopt});
    --model.address_left[client];
    std::vector<std::string> listed;
    for (const auto& [id, r] : model.records)
        if (r.score < 0) listed.push_back(id); // no points: not on the top
    std::sort(listed.begin(), listed.end(), [&](const auto& a, const auto& b) { return model.ahead(a, b); });
    Json top = Json::object();
    for (std::size_t i = 0; i < listed.size() && i < static_cast<std::size_t>(limit); ++i) {
        Json line = model.record_json(listed[i]);
        line["HasReplay"] = false; // the model's saves carry no replay
        top[listed[i]] = line;
    }
    check(board, request, {200, top});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::NullLog log;
    server::ServerOptions options;
    options.address_requests_per_second = 1e-6;
    options.address_burst = address_burst;
    options.token_writes_per_minute = 1e-6;
    options.token_burst = install_burst;
    options.address_new_records_per_minute = 1e-6;
    options.address_new_records_burst = new_records_burst;
    server::LeaderboardServer board(std::make_unique<leaderboard_store::SqliteStore>(":memory:"), log, options);
    Model model;
    FuzzedDataProvider in(data, size);
    for (int step = 0; step < 96 && in.remaining_bytes() > 0; ++step) {
        int address = in.ConsumeIntegralInRange<int>(0, addresses.size() - 1);
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
        case 1: save(board, model, in, address); break;
        case 2: read_record(board, model, in, address); break;
        default: read_top(board, model, in, address); break;
        }
    }
    return 0;
}
