/*
 * Answers leaderboard requests over HTTP: it routes each one to the web pages or the JSON API,
 * applies the rate limits, and reads or writes the record store. Routing gives either a finished
 * response or a pending read, write or replay check, which the asynchronous answer() hands on with
 * a callback and the synchronous one settles on the spot. A save with a replay to check goes
 * through routing twice, the second time with `replay_checked` set. Store calls made directly here
 * run under store_lock(), which locks only for a store that is not concurrent, and responses of
 * status 400 and up are logged on their way out.
 */
#include "server/leaderboard_server.h"
#include "server/client_address.h"
#include "server/http_request.h"
#include "server/json_body.h"

#include "leaderboard_store/rules.h"
#include "leaderboard_store/sha256.h"
#include "leaderboard_store/sqlite_store.h"
#include "platform/core/log.h"
#include "platform/database/rest_protocol.h"

#include <fmt/format.h>

#include <algorithm>

namespace vorla::server {
namespace {

using leaderboard_store::Reply;

using leaderboard_store::text_of;

// The limiter's key is the raw digest bytes, so the token itself is not kept there and a key has
// the same length however long the token was.
std::string digest_key(std::string_view token) {
    auto digest = leaderboard_store::sha256(token);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Wall-clock time, not a steady clock, because it is compared with the time written into a push
// id.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Without a slash, find() gives npos and the whole text is returned: "Vorla/Users" and "Vorla"
// both give "Vorla".
std::string first_segment(std::string_view tree_path) { return std::string(tree_path.substr(0, tree_path.find('/'))); }

} // namespace

// tree_ refers to *store_, and members are initialised in the order they are declared, so store_
// has to be declared before tree_. The two per-minute settings are divided by 60 to match the
// per-second rate of by_address_: 30 writes a minute become 0.5 a second. The handler uses web_
// and replays_, which are set in the body, so requests must not arrive before start().
LeaderboardServer::LeaderboardServer(std::unique_ptr<leaderboard_store::RecordStore> store, platform::Log& log,
                                     ServerOptions options)
    : log_(log), options_(std::move(options)), store_(std::move(store)), tree_(*store_),
      by_address_(options_.address_requests_per_second, options_.address_burst),
      by_token_(options_.token_writes_per_minute / 60.0, options_.token_burst),
      new_records_(options_.address_new_records_per_minute / 60.0, options_.address_new_records_burst),
      http_(
          options_.http, [this](const HttpRequest& r, Responder done) { answer(r, std::move(done)); },
          [this](std::string_view line) { log_.write(fmt::format("vorla-leaderboard: {}", line)); }) {
    if (options_.web) web_.emplace(*options_.web);
    if (options_.replay_checks)
        replays_ = std::make_unique<ReplayGate>(*options_.replay_checks, *store_, [this] { return store_lock(); });
}

LeaderboardServer::LeaderboardServer(const std::filesystem::path& store_file, platform::Log& log, ServerOptions options)
    : LeaderboardServer(std::make_unique<leaderboard_store::SqliteStore>(store_file), log, std::move(options)) {}

// The destructor's body runs before the members are destroyed, so handlers in progress finish
// while the store, limiters and log still exist.
LeaderboardServer::~LeaderboardServer() { stop(); }

int LeaderboardServer::start(const std::string& host, int port) { return http_.start(host, port); }

void LeaderboardServer::stop() { http_.stop(); }

HttpResponse LeaderboardServer::answer(const HttpRequest& request) {
    HttpResponse response;
    try {
        // With `may_wait` false, routing gives no PendingRead or PendingWrite, so a result that is
        // not a PendingCheck must be a response.
        auto routed = route(request, false);
        if (auto* check = std::get_if<PendingCheck>(&routed))
            response = after_check(request, replays_->check_now(check->write, check->install));
        else response = std::get<HttpResponse>(std::move(routed));
    } catch (const std::exception& e) {
        log_.write(fmt::format("vorla-leaderboard: request failed: {}", e.what()));
        response = json_reply(500, R"({"error":"the server failed"})");
    }
    return logged(request.method, request.target(), std::move(response));
}

void LeaderboardServer::answer(const HttpRequest& request, std::function<void(HttpResponse)> done) {
    // Null when the store has no asynchronous calls. Routing is then told not to wait, so the
    // branches below that dereference `reads` are reached only when it is set; a PendingCheck can
    // come either way.
    auto* reads = store_->async_reads();
    Routed routed;
    try {
        routed = route(request, reads != nullptr);
    } catch (const std::exception& e) {
        log_.write(fmt::format("vorla-leaderboard: request failed: {}", e.what()));
        routed = json_reply(500, R"({"error":"the server failed"})");
    }
    if (auto* response = std::get_if<HttpResponse>(&routed))
        return done(logged(request.method, request.target(), std::move(*response)));
    if (auto* check = std::get_if<PendingCheck>(&routed)) return answer_checked(request, std::move(*check), done);
    if (auto* pending = std::get_if<PendingWrite>(&routed))
        return write_later(request, std::move(*pending), *reads, std::move(done));
    // The request may be gone by the time the store answers: the log line keeps its own copy.
    auto& pending = std::get<PendingRead>(routed);
    try {
        tree_.read_text(pending.tree_path, pending.query, *reads,
                        [this, method = request.method, target = request.target(),
                         done = std::move(done)](leaderboard_store::TextReply text) {
                            done(logged(method, target, json_reply(text.status, std::move(text.text))));
                        });
    } catch (const std::exception& e) {
        // The read never reached the store: the request still gets its answer.
        log_.write(fmt::format("vorla-leaderboard: request failed: {}", e.what()));
        done(logged(request.method, request.target(), json_reply(500, R"({"error":"the server failed"})")));
    }
}

// The save is made once its replay has been checked, from the request's own copy: the
// request may be gone by then.
void LeaderboardServer::answer_checked(const HttpRequest& request, PendingCheck check,
                                       std::function<void(HttpResponse)> done) {
    replays_->check(std::move(check.write), std::move(check.install),
                    [this, request, done = std::move(done)](const ReplayGate::Refusal& refusal) {
                        done(logged(request.method, request.target(), after_check(request, refusal)));
                    });
}

// Turns the verdict on a replay into the response, for both answer() overloads. A refusal is sent
// as it is; otherwise the save is made now, on the calling thread.
HttpResponse LeaderboardServer::after_check(const HttpRequest& request, const ReplayGate::Refusal& refusal) {
    if (refusal) {
        // This reply does not pass through api(), so the origin header for writers is put on here.
        auto response = for_writers(reply(refusal->reply));
        if (refusal->retry_after > 0)
            response.headers.emplace_back("Retry-After", std::to_string(refusal->retry_after));
        return response;
    }
    try {
        // Runs the whole route again instead of resuming it, so the body, the update and the
        // install's budget are checked afresh and the save can still be refused. With `may_wait`
        // false and `replay_checked` true nothing can come back pending, so std::get finds a
        // response.
        return std::get<HttpResponse>(route(request, false, true));
    } catch (const std::exception& e) {
        log_.write(fmt::format("vorla-leaderboard: request failed: {}", e.what()));
        return json_reply(500, R"({"error":"the server failed"})");
    }
}

HttpResponse LeaderboardServer::logged(const std::string& method, const std::string& target, HttpResponse response) {
    // The method, target and body can all carry text from the request; printable() replaces line
    // breaks and other control characters, so one request stays on one log line.
    if (response.status >= 400)
        log_.write(fmt::format("vorla-leaderboard: {} {} -> {} {}", printable(method, 16), printable(target),
                               response.status, printable(response.body)));
    return response;
}

// Decoding comes first, so a broken escape gets 400 whether the path was meant for a page or the
// API. When web_ is set, a path outside the API goes to it and does not reach the address limit in
// api(); when it is not set, api() gets every path and answers 404 for those it does not know.
LeaderboardServer::Routed LeaderboardServer::route(const HttpRequest& request, bool may_wait, bool replay_checked) {
    auto decoded = decode_path(request.path);
    if (!decoded.path) return reply(Reply::error(400, decoded.problem));
    if (web_ && !is_api_path(*decoded.path)) return web_->serve(request, *decoded.path);
    return api(request, *decoded.path, may_wait, replay_checked);
}

// Both the ".json" ending and a configured app are needed: with "Vorla" as the only app,
// "/Vorla/Users.json" belongs to the API, while "/Other/Users.json" and "/Vorla/Users" do not.
bool LeaderboardServer::is_api_path(const std::string& path) const {
    auto tree_path = tree_path_of(path);
    if (!tree_path) return false;
    auto app = first_segment(*tree_path);
    return std::find(options_.apps.begin(), options_.apps.end(), app) != options_.apps.end();
}

LeaderboardServer::Routed LeaderboardServer::api(const HttpRequest& request, const std::string& path, bool may_wait,
                                                 bool replay_checked) {
    if (request.method == "OPTIONS") {
        // A CORS preflight: the browser asks before a PATCH with the token header.
        auto response = for_writers(json_reply(204, ""));
        response.headers.insert(response.headers.end(),
                                {{"Access-Control-Allow-Methods", "GET, PATCH, OPTIONS"},
                                 {"Access-Control-Allow-Headers", "Content-Type, X-Vorla-Token"},
                                 {"Access-Control-Max-Age", "600"}});
        return response;
    }
    // A save made after its replay check was counted when it came.
    if (!replay_checked)
        if (auto wait = by_address_.take(client_of(request))) return too_many("requests from this address", *wait);
    auto tree_path = tree_path_of(path);
    if (!tree_path) return reply(Reply::error(404, "paths end in .json"));
    if (auto refusal = refuse_target(*tree_path)) return *refusal;
    if (request.method == "GET" || request.method == "HEAD") return read(*tree_path, request, may_wait);
    if (request.method == "PATCH") {
        // A save whose replay is checked first gets these when it is made.
        auto written = write(*tree_path, request, may_wait, replay_checked);
        // Only a finished response can be given its headers here; a pending write gets them in
        // write_later().
        if (auto* response = std::get_if<HttpResponse>(&written)) return for_writers(std::move(*response));
        return written;
    }
    auto response =
        reply(Reply::error(405, fmt::format("{} is not allowed; use GET or PATCH", printable(request.method, 16))));
    response.headers.emplace_back("Allow", "GET, PATCH, OPTIONS");
    return response;
}

// Returns nothing when the path may be used. A malformed path gives 400; a well-formed one that
// names nothing known gives 404. The app is checked again because without web_ the request has not
// been through is_api_path().
std::optional<HttpResponse> LeaderboardServer::refuse_target(const std::string& tree_path) {
    auto target = leaderboard_store::parse_tree_path(tree_path);
    if (auto* bad = std::get_if<leaderboard_store::BadPath>(&target)) return reply(Reply::error(400, bad->reason));
    if (auto* unknown = std::get_if<leaderboard_store::UnknownPath>(&target))
        return reply(Reply::error(404, unknown->reason));
    auto app = first_segment(tree_path);
    if (std::find(options_.apps.begin(), options_.apps.end(), app) == options_.apps.end())
        return reply(Reply::error(404, fmt::format("there is no leaderboard named \"{}\"", app)));
    return std::nullopt;
}

LeaderboardServer::Routed LeaderboardServer::read(const std::string& tree_path, const HttpRequest& request,
                                                  bool may_wait) {
    auto params = read_query_params(request.query);
    if (!params.problem.empty()) return reply(Reply::error(400, params.problem));
    // An asynchronous read goes to the store without store_lock() and without the list cache,
    // which only send_list() uses.
    if (may_wait) return PendingRead{tree_path, params.query};
    // send_list() takes the store lock itself, so it must be called before the lock below: locking
    // a std::mutex twice on one thread is undefined.
    if (params.query) return send_list(tree_path, *params.query);
    auto lock = store_lock();
    auto answer = tree_.read_text(tree_path, std::nullopt);
    return json_reply(answer.status, std::move(answer.text));
}

// Serves an ordered or limited list, from the cache when the store's version allows it. If the
// version cannot be read, the cache is neither searched nor filled.
HttpResponse LeaderboardServer::send_list(const std::string& tree_path, const leaderboard_store::ChildQuery& query) {
    auto lock = store_lock();
    std::optional<std::uint64_t> version;
    try {
        // The version is read before the data. With a concurrent store a write may come between:
        // if it moves the version from 7 to 8, the newer text is filed under 7, whereas the other
        // order could file old text under 8.
        version = store_->version();
    } catch (const leaderboard_store::StoreError&) {
        // The read below meets the same fault and says so.
    }
    // -1 stands for no limit and cannot clash with a real one, as read_count() accepts no sign.
    // Ten records by Score give "Vorla/Users?Score&10".
    auto key = fmt::format("{}?{}&{}", tree_path, query.order_by_child, query.limit_to_first.value_or(-1));
    if (version)
        if (auto text = cache_.find(key, *version)) return json_reply(200, std::move(*text));
    auto answer = tree_.read_text(tree_path, query);
    // Error replies are not kept, so a passing fault is not repeated from the cache. The text must
    // be kept before the next line moves it away.
    if (version && answer.status == 200) cache_.keep(key, *version, answer.text);
    return json_reply(answer.status, std::move(answer.text));
}

// Checks a save and then stores it, or returns what is still to be done. The checks that need only
// the request come before the budgets, so a malformed body or a refused update costs the install
// nothing. Once the token budget has been charged, each way out that stores nothing has to give it
// back.
LeaderboardServer::Routed LeaderboardServer::write(const std::string& tree_path, const HttpRequest& request,
                                                   bool may_wait, bool replay_checked) {
    auto body = parse_json_body(request.body, options_.max_json_depth);
    if (!body.json) return reply(Reply::error(400, body.problem));
    auto token = request.header(platform::database::rest::token_header);
    auto checked = tree_.check_update(tree_path, *body.json, token);
    if (auto* refusal = std::get_if<Reply>(&checked)) return reply(*refusal);
    auto& record_write = std::get<leaderboard_store::RecordWrite>(checked);
    auto install = digest_key(token);
    // When the budget is spent, take() gives the seconds to wait and nothing was charged, so this
    // return has nothing to give back.
    if (auto wait = by_token_.take(install)) return too_many(fmt::format("writes from this install"), *wait);
    if (!record_write.id.empty() && !leaderboard_store::rules::is_made_push_id(record_write.id, now_ms())) {
        by_token_.give_back(install);
        return reply(Reply::error(400, "a player id is a push id made by the game: 8 characters of its time, then 12 "
                                       "random ones"));
    }
    // The second pass arrives with `replay_checked` set and skips this, or the save would be sent
    // for checking again without end.
    if (replays_ && !replay_checked && replays_->concerns(record_write)) {
        by_token_.give_back(install); // taken again when the save is made
        return PendingCheck{std::move(record_write), std::move(install)};
    }
    // New records from one address have a budget of their own: tokens cost nothing, so the
    // per-install limits alone do not bound what one machine can make.
    PendingWrite pending{std::move(record_write), std::move(*body.json), std::move(install), client_of(request), {}};
    // The budget is only looked at here, because whether a record is new is known once the store
    // answers; after_write() charges it. When it is spent the write still goes ahead with
    // `may_create` false, so an existing record can be updated.
    pending.new_records_wait = new_records_.wait(pending.client);
    pending.write.may_create = !pending.new_records_wait;
    // A write that waited for Redis on its event loop held every connection of that loop.
    if (may_wait) return pending;
    leaderboard_store::WriteResult outcome;
    {
        // The lock ends with this block: after_write() works on the outcome and the limiters and
        // does not need the store.
        auto lock = store_lock();
        outcome = store_->write(pending.write);
    }
    return after_write(pending, outcome);
}

// Settles the budgets and builds the reply, for direct and asynchronous writes alike. It must run
// once per write, since it may give back one token charge and take one new-record charge.
HttpResponse LeaderboardServer::after_write(const PendingWrite& pending,
                                            const leaderboard_store::WriteResult& outcome) {
    // Only writes that are stored count: a refused one changes nothing.
    if (outcome.status != leaderboard_store::WriteStatus::written) by_token_.give_back(pending.install);
    // The result is ignored because the record already exists; the charge counts against the next
    // one.
    if (outcome.created) new_records_.take(pending.client);
    // `may_create` is false only when a wait was found, so that wait is what the client is told; 1
    // second is the fallback.
    if (outcome.status == leaderboard_store::WriteStatus::not_created)
        return too_many("new records from this address", pending.new_records_wait.value_or(1));
    return reply(leaderboard_store::TreeService::written(outcome, pending.body));
}

// The answer comes from the store's thread; the request may be gone by then.
void LeaderboardServer::write_later(const HttpRequest& request, PendingWrite pending,
                                    leaderboard_store::AsyncReads& calls, std::function<void(HttpResponse)> done) {
    // The store gets a copy because the callback takes `pending` for itself, and the order in
    // which the two arguments are evaluated is not fixed.
    auto write = pending.write;
    calls.write(std::move(write), [this, method = request.method, target = request.target(),
                                   pending = std::move(pending), done](leaderboard_store::WriteResult outcome) {
        HttpResponse response;
        // Caught here so that the client still gets an answer and the exception does not run into
        // the store's thread.
        try {
            response = for_writers(after_write(pending, outcome));
        } catch (const std::exception& e) {
            log_.write(fmt::format("vorla-leaderboard: request failed: {}", e.what()));
            response = for_writers(json_reply(500, R"({"error":"the server failed"})"));
        }
        done(logged(method, target, std::move(response)));
    });
}

HttpResponse LeaderboardServer::too_many(const std::string& what, int wait) {
    auto response = reply(Reply::error(429, fmt::format("too many {}; retry in {} s", what, wait)));
    response.headers.emplace_back("Retry-After", std::to_string(wait));
    return response;
}

HttpResponse LeaderboardServer::reply(const Reply& answer) { return json_reply(answer.status, text_of(answer)); }

// The default headers let pages of any site read the reply and forbid caching it; for_writers()
// replaces the origin header on replies to writes.
HttpResponse LeaderboardServer::json_reply(int status, std::string text) {
    HttpResponse response{
        status, std::move(text), {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}};
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return response;
}

HttpResponse LeaderboardServer::for_writers(HttpResponse response) const {
    auto& headers = response.headers;
    // The "*" from json_reply() has to go first, as browsers reject a response with two allowed
    // origins.
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [](const auto& h) { return h.first == "Access-Control-Allow-Origin"; }),
                  headers.end());
    // Without an allowed origin a browser lets only the server's own pages write: a page of
    // another site gets no answer to its preflight.
    if (!options_.allow_origin) return response;
    headers.emplace_back("Access-Control-Allow-Origin", *options_.allow_origin);
    // A reply naming one origin must not be reused by a shared cache for another, which Vary tells
    // it; "*" is the same for everyone.
    if (*options_.allow_origin != "*") headers.emplace_back("Vary", "Origin");
    return response;
}

// Gives the key for both address budgets. With no proxy configured the forwarding headers are
// ignored, since any client can write them and would otherwise choose its own key.
std::string LeaderboardServer::client_of(const HttpRequest& request) const {
    auto client = options_.proxy_hops == 0
                      ? request.client_address
                      : forwarded_client(request.headers, options_.proxy_hops, request.client_address);
    return address_key(client);
}

// For a concurrent store the returned lock is empty and holds no mutex, so callers are written the
// same way for both kinds. Keep the result in a named variable: a temporary would unlock at the
// end of its statement.
std::unique_lock<std::mutex> LeaderboardServer::store_lock() {
    return store_->concurrent() ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(store_mutex_);
}

} // namespace vorla::server
