// The leaderboard's REST client over the browser's fetch: the page has no sockets or threads,
// and fetch is asynchronous already, so each request is one emscripten_fetch whose answer
// is posted to the main-thread queue like the desktop workers' answers.
#include "platform/database/web/fetch_rest_client.h"

#include "leaderboard_store/tree_service.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/database/reply_outcome.h"

#include <emscripten.h>
#include <emscripten/fetch.h>
#include <fmt/format.h>

#include <chrono>
#include <cstring>

// Whether the browser thinks it has a network at all.
EM_JS(int, vorla_browser_online, (), { return navigator.onLine ? 1 : 0; });

// The page's online event calls `call(self)`, a void(void*) function of the wasm table, until
// the listener of that id is taken off again.
EM_JS(int, vorla_listen_online, (int call, void* self), {
    Module.vorlaOnline = Module.vorlaOnline || {next : 1, listeners : {}};
    const id = Module.vorlaOnline.next++;
    const listener = function() { dynCall("vi", call, [self]); };
    Module.vorlaOnline.listeners[id] = listener;
    window.addEventListener("online", listener);
    return id;
});

EM_JS(void, vorla_unlisten_online, (int id), {
    const listener = Module.vorlaOnline && Module.vorlaOnline.listeners[id];
    if (!listener) return;
    window.removeEventListener("online", listener);
    delete Module.vorlaOnline.listeners[id];
});

namespace vorla::platform::database {

// One request: what it sends (fetch reads it while the request is open) and where its
// answer goes.
struct FetchRestClient::Exchange {
    std::string method;
    std::string url;
    std::string body;
    std::string token;
    std::vector<const char*> headers;
    std::chrono::steady_clock::time_point started;
    std::chrono::milliseconds timeout;
    std::weak_ptr<std::size_t> in_flight;
    std::function<void(std::optional<Reply>, Fault fault)> finish;
};

namespace {

using Exchange = FetchRestClient::Exchange;

template <typename Outcome>
Outcome faulted(Fault&& fault) {
    Outcome outcome;
    outcome.fault = std::move(fault);
    return outcome;
}

// The desktop client's words for a request that never got an answer. fetch tells neither a
// refused connection nor a dropped one from being offline; the browser's own flag does.
Fault transport_problem(const Exchange& exchange) {
    const auto waited = std::chrono::steady_clock::now() - exchange.started;
    if (waited >= exchange.timeout) return {"the database did not answer in time", Fault::Kind::broken};
    if (!vorla_browser_online()) return {"the device is offline", Fault::Kind::unreachable};
    return {"cannot connect to the database", Fault::Kind::unreachable};
}

std::variant<Reply, Fault> reply_of(emscripten_fetch_t* fetch, const Exchange& exchange) {
    if (fetch->status == 0) return transport_problem(exchange);
    const std::string text(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    auto body = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!body.is_discarded()) return Reply{fetch->status, std::move(body)};
    if (fetch->status >= 400) return Reply{fetch->status, {}};
    return Fault{fmt::format("the database's reply is not JSON (HTTP {})", fetch->status), Fault::Kind::broken};
}

void answered(emscripten_fetch_t* fetch) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(fetch->userData));
    auto result = reply_of(fetch, *exchange);
    emscripten_fetch_close(fetch);
    auto in_flight = exchange->in_flight.lock();
    if (!in_flight) return; // the client is gone and has faulted this request already
    --*in_flight;
    if (auto* fault = std::get_if<Fault>(&result)) exchange->finish(std::nullopt, std::move(*fault));
    else exchange->finish(std::get<Reply>(std::move(result)), {});
}

} // namespace

FetchRestClient::FetchRestClient(const DatabaseConfig& config, MainThreadQueue& queue, SettingsStore& settings,
                                 Log& log)
    : DatabaseClient(settings), queue_(queue), config_(config), url_(rest::parse_server_url(config.url)),
      in_flight_(std::make_shared<std::size_t>(0)) {
    if (!url_) {
        url_problem_ = fmt::format("the database URL \"{}\" is not of the form http://host:port", config.url);
        log.write(url_problem_);
    }
}

FetchRestClient::~FetchRestClient() {
    if (online_listener_) vorla_unlisten_online(online_listener_);
}

void FetchRestClient::on_network_back(std::function<void()> handler) {
    DatabaseClient::on_network_back(std::move(handler));
    if (!online_listener_)
        online_listener_ = vorla_listen_online(reinterpret_cast<int>(&FetchRestClient::online), this);
}

// The event arrives between frames; the game hears of it with the frame's other news.
void FetchRestClient::online(FetchRestClient* self) {
    self->queue_.post([self, alive = std::weak_ptr<std::size_t>(self->in_flight_)] {
        if (alive.lock()) self->network_back();
    });
}

void FetchRestClient::issue(bool patch, const std::string& target, std::string body, std::string token,
                            std::function<void(std::optional<Reply>, Fault fault)> finish) {
    if (!url_) return finish(std::nullopt, {url_problem_, Fault::Kind::unreachable});
    // The browser knows it has no network: a request would only fail, with an error on the
    // console. The page's online event says when to try again.
    if (!vorla_browser_online()) return finish(std::nullopt, {"the device is offline", Fault::Kind::unreachable});
    // The desktop pool's bound: its workers plus the requests allowed to wait for one.
    if (*in_flight_ >= config_.workers + config_.max_pending)
        return finish(std::nullopt, {"too many database requests are waiting", Fault::Kind::broken});
    auto exchange = std::make_unique<Exchange>();
    exchange->method = patch ? "PATCH" : "GET";
    exchange->url = url_->scheme_host_port + target;
    exchange->body = std::move(body);
    exchange->token = std::move(token);
    if (patch) exchange->headers = {"Content-Type", "application/json"};
    if (!exchange->token.empty()) {
        exchange->headers.push_back(rest::token_header);
        exchange->headers.push_back(exchange->token.c_str());
    }
    exchange->headers.push_back(nullptr);
    exchange->started = std::chrono::steady_clock::now();
    // fetch has one timeout for the whole exchange: connecting and answering together.
    exchange->timeout = config_.connect_timeout + config_.read_timeout;
    exchange->in_flight = in_flight_;
    exchange->finish = std::move(finish);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, exchange->method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(exchange->timeout.count());
    attr.requestHeaders = exchange->headers.data();
    if (patch) {
        attr.requestData = exchange->body.data();
        attr.requestDataSize = exchange->body.size();
    }
    attr.onsuccess = answered;
    attr.onerror = answered; // HTTP errors come here too, with their status
    const std::string url = exchange->url;
    attr.userData = exchange.release();
    ++*in_flight_;
    emscripten_fetch(&attr, url.c_str());
}

void FetchRestClient::update(const std::string& path, ChildValues values, WriteCompletion done) {
    queue_.expect();
    auto deliver = [queue = &queue_, done = std::move(done)](WriteOutcome outcome) {
        queue->post([done, outcome = std::move(outcome)] { done(outcome); }, true);
    };
    std::string body;
    try {
        body = update_body(values).dump();
    } catch (const nlohmann::json::type_error&) {
        // Text that is not UTF-8 cannot travel as JSON; refuse it here rather than mangle it.
        return deliver(faulted<WriteOutcome>({"a text value is not valid UTF-8", Fault::Kind::refused}));
    }
    issue(true, rest::request_target(url_ ? url_->base_path : "", path, std::nullopt), std::move(body), token(),
          [deliver](std::optional<Reply> reply, Fault fault) {
              deliver(reply ? write_outcome(*reply) : faulted<WriteOutcome>(std::move(fault)));
          });
}

void FetchRestClient::read(const std::string& path, const std::optional<ChildQuery>& query, ReadCompletion done) {
    queue_.expect();
    auto deliver = [queue = &queue_, done = std::move(done)](ReadOutcome outcome) {
        queue->post([done, outcome = std::move(outcome)] { done(outcome); }, true);
    };
    issue(false, rest::request_target(url_ ? url_->base_path : "", path, query), {}, {},
          [deliver, path, query](std::optional<Reply> reply, Fault fault) {
              deliver(reply ? read_outcome(*reply, path, query) : faulted<ReadOutcome>(std::move(fault)));
          });
}

} // namespace vorla::platform::database
