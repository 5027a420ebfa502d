/*
 * Sends database requests over HTTP from a pool of workers and brings each result back to the main
 * thread. update() and read() build a request and pass it to issue(), which announces it to the
 * queue and submits it; a worker then exchanges it through send(), converts the reply and posts
 * the outcome. A bad server URL leaves the client without connections, and its requests end in
 * faults.
 */
#include "platform/database/rest_client.h"
#include "leaderboard_store/tree_service.h"
#include "platform/database/reply_outcome.h"

#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>
#include <httplib.h>

#include <variant>

namespace vorla::platform::database {
namespace {

std::unique_ptr<httplib::Client> connect_to(const rest::ServerUrl& url, const DatabaseConfig& config) {
    auto client = std::make_unique<httplib::Client>(url.scheme_host_port);
    client->set_connection_timeout(config.connect_timeout);
    client->set_read_timeout(config.read_timeout);
    // The configuration has no write timeout of its own, so sending gets the read timeout too.
    client->set_write_timeout(config.read_timeout);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_url_encode(false); // targets are encoded already
    return client;
}

// Failing to connect or send counts as unreachable, a missing or broken answer as broken. Refused
// is not used here, since that takes a reply from the database.
Fault transport_problem(httplib::Error error) {
    using Kind = Fault::Kind;
    switch (error) {
    case httplib::Error::Connection: return {"cannot connect to the database", Kind::unreachable};
    case httplib::Error::ConnectionTimeout: return {"connecting to the database timed out", Kind::unreachable};
    // Connected, then the answer did not come whole: too late, or the connection dropped.
    case httplib::Error::Read: return {"the database did not answer in time", Kind::broken};
    case httplib::Error::Write: return {"the request could not be sent to the database", Kind::unreachable};
    default: return {fmt::format("the database request failed: {}", httplib::to_string(error)), Kind::broken};
    }
}

// One exchange on a worker's connection: the server's reply, or a fault when it was not
// reached or its reply cannot be read.
std::variant<Reply, Fault> send(httplib::Client& client, const RestClient::HttpRequest& request) {
    httplib::Headers headers;
    if (!request.token.empty()) headers.emplace(rest::token_header, request.token);
    auto response = request.patch ? client.Patch(request.target, headers, request.body, "application/json")
                                  : client.Get(request.target, headers);
    if (!response) return transport_problem(response.error());
    // Parsing with exceptions off marks bad text as discarded, and an empty body counts as bad.
    auto body = nlohmann::ordered_json::parse(response->body, nullptr, false);
    if (!body.is_discarded()) return Reply{response->status, std::move(body)};
    // An error status still says enough without a body: a 502 with an HTML page becomes a broken
    // fault later, a 404 a refused one. Below 400, as with a sign-in page sent as 200, there is no
    // result to trust, so it faults.
    if (response->status >= 400) return Reply{response->status, {}};
    return Fault{fmt::format("the database's reply is not JSON (HTTP {})", response->status), Fault::Kind::broken};
}

// Serves both outcome types, as each has a `fault`; a read's snapshot stays empty.
template <typename Outcome>
Outcome faulted(const Fault& fault) {
    Outcome outcome;
    outcome.fault = fault;
    return outcome;
}

} // namespace

RestClient::RestClient(const DatabaseConfig& config, MainThreadQueue& queue, SettingsStore& settings, Log& log)
    : DatabaseClient(settings), queue_(queue), url_(rest::parse_server_url(config.url)),
      pool_(config.workers, config.max_pending) {
    if (!url_) {
        url_problem_ = fmt::format("the database URL \"{}\" is not of the form http://host:port", config.url);
        log.write(url_problem_);
        return;
    }
    // One connection per worker, indexed by worker number, so no two workers share a client. All
    // exist before the first request can be submitted.
    for (std::size_t i = 0; i < pool_.workers(); ++i) connections_.push_back(connect_to(*url_, config));
}

RestClient::~RestClient() {
    pool_.close();
    for (auto& connection : connections_) connection->stop();
}

template <typename Outcome, typename Convert>
void RestClient::issue(HttpRequest request, Convert convert, std::function<void(const Outcome&)> done) {
    // Comes before every path that can finish, so the queue knows of the request before its
    // outcome is posted.
    queue_.expect();
    auto finish = [queue = &queue_, done = std::move(done)](Outcome outcome) {
        queue->post([done, outcome = std::move(outcome)] { done(outcome); }, true);
    };
    // Has to precede the submit: without a URL there are no connections for a worker to index.
    if (!url_) return finish(faulted<Outcome>({url_problem_, Fault::Kind::unreachable}));
    pool_.submit({[this, request = std::move(request), convert, finish](std::size_t worker) {
                      // Runs on a worker thread, conversion included, so parsing and ordering a
                      // large reply does not hold up the main thread.
                      auto result = send(*connections_[worker], request);
                      if (auto* fault = std::get_if<Fault>(&result)) finish(faulted<Outcome>(std::move(*fault)));
                      else finish(convert(std::get<Reply>(result)));
                  },
                  [finish](std::string_view why) {
                      finish(faulted<Outcome>({std::string(why), Fault::Kind::broken}));
                  }});
}

void RestClient::update(const std::string& path, ChildValues values, WriteCompletion done) {
    std::string body;
    try {
        body = update_body(values).dump();
    } catch (const nlohmann::json::type_error&) {
        // Text that is not UTF-8 cannot travel as JSON; refuse it here rather than mangle it.
        queue_.expect();
        // This path never reaches issue(), so it does its own expect() and post() to complete
        // exactly once.
        auto outcome = faulted<WriteOutcome>({"a text value is not valid UTF-8", Fault::Kind::refused});
        queue_.post([done = std::move(done), outcome] { done(outcome); }, true);
        return;
    }
    // The token is read here, on the calling thread, because the settings store belongs to the
    // main thread. With a bad URL the base path is just a filler, as issue() faults before using
    // the target.
    HttpRequest request{true, rest::request_target(url_ ? url_->base_path : "", path, std::nullopt), std::move(body),
                        token()};
    issue<WriteOutcome>(
        std::move(request), [](const Reply& reply) { return write_outcome(reply); }, std::move(done));
}

void RestClient::read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) {
    HttpRequest request{false, rest::request_target(url_ ? url_->base_path : "", path, query), {}, {}};
    // Path and query are captured by value, since the caller's references may be gone when the
    // worker converts the reply.
    issue<ReadOutcome>(
        std::move(request), [path, query](const Reply& reply) { return read_outcome(reply, path, query); },
        std::move(done));
}

} // namespace vorla::platform::database
