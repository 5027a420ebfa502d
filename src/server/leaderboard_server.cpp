#include "server/leaderboard_server.h"
#include "server/http_request.h"
#include "server/json_body.h"

#include "platform/core/log.h"
#include "platform/database/rest_protocol.h"
#include "platform/database/tree_path.h"

#include <fmt/format.h>
#include <httplib.h>

#include <stdexcept>
#include <thread>

namespace vorla::server {
namespace {

using platform::database::Reply;

std::string text_of(const Reply& reply) {
    // Stored names are checked UTF-8; replacing stray bytes keeps a hand-edited file from
    // turning a read into a crash.
    return reply.body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void send_text(httplib::Response& response, int status, std::string text) {
    response.status = status;
    response.set_content(std::move(text), "application/json");
    response.set_header("Cache-Control", "no-store");
}

void send(httplib::Response& response, const Reply& reply) { send_text(response, reply.status, text_of(reply)); }

std::string status_text(int status) {
    switch (status) {
    case 400: return "the request is malformed";
    case 404: return "nothing is stored at this path";
    case 405: return "this method is not allowed here";
    case 413: return "the request body is too large";
    case 414: return "the request path is too long";
    default: return status >= 500 ? "the server failed" : "the request was refused";
    }
}

} // namespace

LeaderboardServer::LeaderboardServer(const std::filesystem::path& store_file, platform::Log& log,
                                     ServerOptions options)
    : log_(log), options_(options), store_(store_file), tree_(store_),
      http_(std::make_unique<httplib::Server>()) {
    routes();
}

LeaderboardServer::~LeaderboardServer() { stop(); }

void LeaderboardServer::routes() {
    auto threads = options_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_payload_max_length(options_.max_body_bytes);
    http_->set_read_timeout(options_.io_timeout);
    http_->set_write_timeout(options_.io_timeout);
    http_->set_keep_alive_max_count(10000);
    http_->set_tcp_nodelay(true);
    http_->Get(".*", [this](const auto& req, auto& res) { on_get(req, res); });
    http_->Patch(".*", [this](const auto& req, auto& res) { on_patch(req, res); });
    auto other = [this](const auto& req, auto& res) { on_other(req, res); };
    http_->Post(".*", other).Put(".*", other).Delete(".*", other).Options(".*", other);
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) send(res, Reply::error(res.status, status_text(res.status)));
    });
    http_->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            log_.write(fmt::format("vorla-leaderboard: request failed: {}", e.what()));
        }
        send(res, Reply::error(500, "the server failed"));
    });
    http_->set_logger([this](const auto& req, const auto& res) { on_log(req, res); });
}

void LeaderboardServer::on_get(const httplib::Request& request, httplib::Response& response) {
    auto path = tree_path_of(request.path);
    if (!path) return send(response, Reply::error(404, "paths end in .json"));
    auto params = read_query_params(request.params);
    if (!params.problem.empty()) return send(response, Reply::error(400, params.problem));
    std::lock_guard lock(store_mutex_);
    if (params.query) return send_list(*path, *params.query, response);
    send(response, tree_.read(*path, std::nullopt));
}

void LeaderboardServer::send_list(const std::string& path, const platform::database::ChildQuery& query,
                                  httplib::Response& response) {
    auto key = fmt::format("{}?{}&{}", path, query.order_by_child, query.limit_to_first.value_or(-1));
    auto version = store_.version();
    if (auto text = cache_.find(key, version)) return send_text(response, 200, std::move(*text));
    auto reply = tree_.read(path, query);
    auto text = text_of(reply);
    if (reply.ok()) cache_.keep(key, version, text);
    send_text(response, reply.status, std::move(text));
}

void LeaderboardServer::on_patch(const httplib::Request& request, httplib::Response& response) {
    auto path = tree_path_of(request.path);
    if (!path) return send(response, Reply::error(404, "paths end in .json"));
    // The library enforces the limit on declared lengths; this catches chunked bodies too.
    if (request.body.size() > options_.max_body_bytes)
        return send(response, Reply::error(413, fmt::format("the body is over {} bytes", options_.max_body_bytes)));
    auto body = parse_json_body(request.body, options_.max_json_depth);
    if (!body.json) return send(response, Reply::error(400, body.problem));
    auto token = request.get_header_value(platform::database::rest::token_header);
    std::lock_guard lock(store_mutex_);
    send(response, tree_.update(*path, *body.json, token));
}

void LeaderboardServer::on_other(const httplib::Request& request, httplib::Response& response) {
    auto path = tree_path_of(request.path);
    if (!path) return send(response, Reply::error(404, "paths end in .json"));
    auto target = platform::database::parse_tree_path(*path);
    if (auto* bad = std::get_if<platform::database::BadPath>(&target))
        return send(response, Reply::error(400, bad->reason));
    if (std::holds_alternative<platform::database::UnknownPath>(target))
        return send(response, Reply::error(404, std::get<platform::database::UnknownPath>(target).reason));
    response.set_header("Allow", "GET, PATCH");
    send(response, Reply::error(405, fmt::format("{} is not allowed; use GET or PATCH", printable(request.method, 16))));
}

void LeaderboardServer::on_log(const httplib::Request& request, const httplib::Response& response) {
    if (response.status < 400) return;
    log_.write(fmt::format("vorla-leaderboard: {} {} -> {} {}", printable(request.method, 16),
                           printable(request.target), response.status, printable(response.body)));
}

int LeaderboardServer::bind(const std::string& host, int port) {
    int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", host, port));
    return bound;
}

void LeaderboardServer::serve() {
    serving_ = true;
    if (!stopped_) http_->listen_after_bind();
    finished_ = true;
}

int LeaderboardServer::start(const std::string& host, int port) {
    int bound = bind(host, port);
    thread_ = std::thread([this] { serve(); });
    return bound;
}

void LeaderboardServer::stop() {
    // The library ignores a stop that comes before it listens, so wait for that moment
    // unless serve() has not begun (it then sees `stopped_`) or is already over.
    stopped_ = true;
    while (serving_ && !finished_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_->stop();
    if (thread_.joinable()) thread_.join();
}

} // namespace vorla::server
