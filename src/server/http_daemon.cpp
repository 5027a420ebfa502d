#include "server/http_daemon.h"

#include <fmt/format.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vorla::server {

// Where a reply waits for its connection: set once, by whichever thread answers.
struct Responder::Slot {
    MHD_Connection* connection = nullptr;
    std::mutex mutex;
    std::optional<HttpResponse> response;
    bool answered = false;
    bool suspended = false; // the connection waits aside for the reply
    bool closed = false;    // the connection is gone: nothing more may touch it
};

namespace {

void deliver(Responder::Slot& slot, HttpResponse response) {
    std::lock_guard lock(slot.mutex);
    if (slot.closed || slot.answered) return;
    slot.answered = true;
    slot.response = std::move(response);
    if (!slot.suspended) return; // the handler has not returned yet: it sends the reply
    slot.suspended = false;
    MHD_resume_connection(slot.connection);
}

// One request on its way in: the head once it is read, then the body as it streams.
struct RequestState {
    HttpRequest request;
    ConnectionGuard::Entry* connection = nullptr;
    bool begun = false;                    // the head has been read
    bool too_many_params = false;          // the query was cut before the library parsed it
    std::shared_ptr<Responder::Slot> slot; // once the handler has it
    bool waiting = false;                  // in the daemon's list of requests waiting aside
    bool refused = false;                  // a reply went out before the body was read
    bool too_large = false;                // the body streamed past the limit
    std::size_t dropped = 0;               // bytes of it read and thrown away since
};

// The library can only answer a request before its body or after all of it. A body that
// streams past the limit is read on (and thrown away) this much further so that the 413
// reaches the client; past that the connection is closed unanswered.
constexpr std::size_t drain_allowance = std::size_t{64} * 1024;

constexpr std::size_t room_for_closing = 64;

std::string address_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address && address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

MHD_Result collect(void* list, MHD_ValueKind, const char* key, const char* value) {
    static_cast<HeaderList*>(list)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

struct CollectedHeaders {
    HeaderList* list;
    bool cut = false; // a value the library cut short at a NUL
};

MHD_Result collect_header(void* into, MHD_ValueKind kind, const char* key, const char* value) {
    auto& headers = *static_cast<CollectedHeaders*>(into);
#if MHD_VERSION < 0x01000000
    // This version ends a header value at a NUL without a word, where a proxy in front may
    // read the whole line. A value lies in the library's read buffer, where the line's CR
    // and LF became two NULs: a byte after the value's end that is not NUL means the line
    // went on past a NUL (or ended in a bare LF, or was folded, both of which we refuse too).
    if (value) headers.cut |= value[std::strlen(value) + 1] != '\0';
#endif
    return collect(headers.list, kind, key, value);
}

MHD_Result send(MHD_Connection* connection, const HttpResponse& reply) {
    MHD_Response* response =
        reply.file >= 0 ? MHD_create_response_from_fd64(reply.file_size, reply.file)
                        : MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                          MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    auto queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

HttpResponse refusal(int status, std::string message) {
    // Sent before the body is read: the rest of the connection's bytes cannot be trusted to
    // start a new request, so the connection ends with this reply.
    return {status,
            fmt::format(R"({{"error":"{}"}})", message),
            {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}, {"Connection", "close"}}};
}

std::optional<std::uint64_t> declared_length(const HttpRequest& request) {
    auto text = request.header("Content-Length");
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Every value of every line of a header, split at commas and trimmed.
std::vector<std::string_view> header_tokens(const HttpRequest& request, std::string_view name) {
    std::vector<std::string_view> tokens;
    for (const auto& [key, value] : request.headers) {
        if (key.size() != name.size() || strncasecmp(key.data(), name.data(), name.size()) != 0) continue;
        std::string_view rest = value;
        while (true) {
            auto comma = rest.find(',');
            auto token = rest.substr(0, comma);
            while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
            while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
            tokens.push_back(token);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return tokens;
}

std::size_t header_lines(const HttpRequest& request, std::string_view name) {
    std::size_t lines = 0;
    for (const auto& [key, value] : request.headers)
        lines += key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0;
    return lines;
}

bool is_token(std::string_view token, std::string_view word) {
    return token.size() == word.size() && strncasecmp(token.data(), word.data(), word.size()) == 0;
}

bool compressed(const HttpRequest& request) {
    for (auto token : header_tokens(request, "Content-Encoding"))
        if (!is_token(token, "identity")) return true;
    return false;
}

// Framing that two readers of the same bytes (a proxy and this server) could take apart
// differently, so that a request hides inside another.
std::optional<HttpResponse> refuse_framing(const HttpRequest& request) {
    if (header_lines(request, "Host") > 1) return refusal(400, "a request carries one Host header");
    auto codings = header_tokens(request, "Transfer-Encoding");
    if (!codings.empty() && header_lines(request, "Content-Length") > 0)
        return refusal(400, "a request carries Content-Length or Transfer-Encoding, not both");
    if (header_lines(request, "Content-Length") > 1) return refusal(400, "a request carries one Content-Length");
    if (!codings.empty() && (codings.size() != 1 || !is_token(codings.front(), "chunked")))
        return refusal(501, "the only transfer coding understood is chunked");
    return std::nullopt;
}

std::optional<HttpResponse> refuse_head(const HttpRequest& request, const HttpLimits& limits) {
    if (request.headers.size() > limits.max_headers)
        return refusal(431, fmt::format("a request may carry at most {} headers", limits.max_headers));
    if (auto refused = refuse_framing(request)) return refused;
    if (compressed(request)) return refusal(415, "compressed request bodies are not accepted");
    if (auto length = declared_length(request); length && *length > limits.max_body)
        return refusal(413, fmt::format("the body is over {} bytes", limits.max_body));
    return std::nullopt;
}

} // namespace

void Responder::operator()(HttpResponse response) const { deliver(*slot_, std::move(response)); }

std::string_view HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return {};
}

std::string HttpRequest::target() const {
    std::string text = path;
    for (std::size_t i = 0; i < query.size(); ++i)
        text += fmt::format("{}{}={}", i == 0 ? '?' : '&', query[i].first, query[i].second);
    return text;
}

struct HttpDaemon::Callbacks {
    static MHD_Result on_request(void* self, MHD_Connection* connection, const char* url, const char* method,
                                 const char*, const char* upload, std::size_t* upload_size, void** context) {
        auto& daemon = *static_cast<HttpDaemon*>(self);
        auto* state = static_cast<RequestState*>(*context);
        if (!state) *context = state = new RequestState; // made by on_uri, unless the library skipped it
        if (!state->begun) {
            state->begun = true;
            state->connection = guard_entry(connection);
            return begin(daemon, connection, url, method, *state);
        }
        if (*upload_size > 0) return receive(daemon, connection, upload, upload_size, *state);
        if (state->refused) return MHD_YES;
        if (state->too_large) {
            ConnectionGuard::request_read(state->connection);
            auto refused = refusal(413, fmt::format("the body is over {} bytes", daemon.limits_.max_body));
            daemon.log_refusal(state->request, refused);
            return send(connection, refused);
        }
        if (!state->slot) return hand_over(daemon, connection, *state);
        return send_waiting(*state->slot, connection); // resumed with its reply
    }

    // Gives the request to the handler; sends its reply if it came at once, else the
    // connection waits aside until the reply resumes it.
    static MHD_Result hand_over(HttpDaemon& daemon, MHD_Connection* connection, RequestState& state) {
        ConnectionGuard::request_read(state.connection);
        state.slot = std::make_shared<Responder::Slot>();
        auto& slot = *state.slot;
        slot.connection = connection;
        daemon.handler_(state.request, Responder(state.slot));
        {
            std::lock_guard lock(slot.mutex);
            if (slot.answered) return send_waiting(slot, connection, lock);
        }
        // It waits aside, known to stop(), which answers every waiting request: under the
        // same lock as stop() sets `stopping_`, so none is missed.
        std::lock_guard waiting_lock(daemon.waiting_mutex_);
        std::lock_guard lock(slot.mutex);
        if (!slot.answered && daemon.stopping_) {
            slot.answered = true;
            slot.response = stopping_reply();
        }
        if (slot.answered) return send_waiting(slot, connection, lock);
        daemon.waiting_.insert(&slot);
        state.waiting = true;
        MHD_suspend_connection(connection);
        slot.suspended = true;
        return MHD_YES;
    }

    // With the slot's lock held: its reply goes out.
    static MHD_Result send_waiting(Responder::Slot& slot, MHD_Connection* connection,
                                   const std::lock_guard<std::mutex>&) {
        std::optional<HttpResponse> response;
        response.swap(slot.response);
        return response ? send(connection, *response) : MHD_YES;
    }

    static MHD_Result send_waiting(Responder::Slot& slot, MHD_Connection* connection) {
        std::optional<HttpResponse> response;
        {
            std::lock_guard lock(slot.mutex);
            response.swap(slot.response);
        }
        return response ? send(connection, *response) : MHD_YES;
    }

    static HttpResponse stopping_reply() {
        return {503,
                R"({"error":"the server is stopping"})",
                {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}, {"Connection", "close"}}};
    }

    static MHD_Result begin(HttpDaemon& daemon, MHD_Connection* connection, const char* url, const char* method,
                            RequestState& state) {
        auto& request = state.request;
        request.method = method;
        request.path = url;
        CollectedHeaders headers{&request.headers};
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collect_header, &headers);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &request.query);
        auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        request.client_address = address_text(info ? info->client_addr : nullptr);
        std::optional<HttpResponse> refused;
        if (state.too_many_params)
            refused = refusal(
                431, fmt::format("a request may carry at most {} query parameters", daemon.limits_.max_query_params));
        else if (headers.cut) refused = refusal(400, "a header line holds a NUL, or does not end in CR LF");
        else refused = refuse_head(request, daemon.limits_);
        if (!refused) return MHD_YES;
        state.refused = true;
        ConnectionGuard::request_read(state.connection);
        daemon.log_refusal(request, *refused);
        return send(connection, *refused);
    }

    static MHD_Result receive(HttpDaemon& daemon, MHD_Connection*, const char* upload, std::size_t* upload_size,
                              RequestState& state) {
        auto size = *upload_size;
        *upload_size = 0; // taken, kept or dropped
        if (state.refused) return MHD_YES;
        if (!state.too_large && state.request.body.size() + size > daemon.limits_.max_body) {
            // A chunked body passed the limit while streaming: keep none of it.
            state.too_large = true;
            state.request.body.clear();
            state.request.body.shrink_to_fit();
        }
        if (!state.too_large) {
            state.request.body.append(upload, size);
            return MHD_YES;
        }
        state.dropped += size;
        return state.dropped <= drain_allowance ? MHD_YES : MHD_NO;
    }

    static void on_completed(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        auto* state = static_cast<RequestState*>(*context);
        *context = nullptr;
        ConnectionGuard::waiting(guard_entry(connection));
        if (!state) return;
        if (state->waiting) {
            auto& daemon = *static_cast<HttpDaemon*>(self);
            std::lock_guard lock(daemon.waiting_mutex_);
            daemon.waiting_.erase(state->slot.get());
        }
        if (state->slot) {
            std::lock_guard lock(state->slot->mutex);
            state->slot->closed = true;
        }
        delete state;
    }

    static ConnectionGuard::Entry* guard_entry(MHD_Connection* connection) {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<ConnectionGuard::Entry*>(info->socket_context) : nullptr;
    }

    // Called with the request line, before the library parses the query into its own
    // memory: a query of too many parameters is cut here, so the library has none to store,
    // and refused with its 431 once the head is in.
    static void* on_uri(void* self, const char* uri, MHD_Connection*) {
        auto& daemon = *static_cast<HttpDaemon*>(self);
        auto* state = new RequestState;
        if (const char* query = std::strchr(uri, '?')) {
            std::size_t params = query[1] == '\0' ? 0 : 1;
            for (const char* c = query + 1; *c; ++c) params += *c == '&';
            if (params > daemon.limits_.max_query_params) {
                state->too_many_params = true;
                // The library's own buffer: it parses the query from just past the '?'.
                const_cast<char*>(query)[1] = '\0';
            }
        }
        return state;
    }

    static MHD_Result on_accept(void* self, const sockaddr* address, socklen_t) {
        return static_cast<HttpDaemon*>(self)->guard_->admit(address) ? MHD_YES : MHD_NO;
    }

    static void on_connection(void* self, MHD_Connection* connection, void** socket_context,
                              MHD_ConnectionNotificationCode code) {
        auto& guard = *static_cast<HttpDaemon*>(self)->guard_;
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            guard.closed(static_cast<ConnectionGuard::Entry*>(*socket_context));
            *socket_context = nullptr;
            return;
        }
        const auto* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const auto* socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        *socket_context = guard.opened(address ? address->client_addr : nullptr, socket ? socket->connect_fd : -1);
    }

    // The path and query stay encoded: the handler decodes them, and refuses what it must
    // (an encoded slash) instead of meeting it already decoded.
    static std::size_t keep_encoded(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    static void on_log(void* self, const char* format, va_list args) {
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        std::string_view text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        static_cast<HttpDaemon*>(self)->logger_(text);
    }
};

HttpDaemon::HttpDaemon(HttpLimits limits, Handler handler, Logger logger)
    : limits_(limits), handler_(std::move(handler)), logger_(std::move(logger)) {}

HttpDaemon::~HttpDaemon() { stop(); }

void HttpDaemon::log_refusal(const HttpRequest& request, const HttpResponse& response) {
    std::string target = request.target().substr(0, 200);
    for (auto& c : target)
        if (c < 0x20 || c > 0x7E) c = '?';
    logger_(fmt::format("{} {} -> {} {}", request.method.substr(0, 16), target, response.status, response.body));
}

int HttpDaemon::start(const std::string& host, int port) {
    sockaddr_storage address{};
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME;
    stopping_ = false;
    guard_ = std::make_unique<ConnectionGuard>(
        ConnectionGuard::Settings{limits_.max_connections, limits_.connections_per_address,
                                  std::chrono::milliseconds(limits_.request_deadline_ms)});
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error(fmt::format("\"{}\" is not an IPv4 or IPv6 address", host));
    }
    // The guard counts connections per client and makes room when all are taken; the
    // library's own limit is a little above, for connections it is still closing.
    auto hard_limit = static_cast<unsigned>(limits_.max_connections + room_for_closing);
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(port), &Callbacks::on_accept, this, &Callbacks::on_request, this,
        MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::on_log, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(limits_.threads),
        MHD_OPTION_CONNECTION_LIMIT, hard_limit, MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits_.connection_memory,
        MHD_OPTION_CONNECTION_TIMEOUT, limits_.idle_timeout_seconds, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::on_completed, this, MHD_OPTION_NOTIFY_CONNECTION,
        &Callbacks::on_connection, this, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::on_uri, this,
#if MHD_VERSION >= 0x01000000
        MHD_OPTION_CLIENT_DISCIPLINE_LVL, 1,
#else
        MHD_OPTION_STRICT_FOR_CLIENT, 1,
#endif
        MHD_OPTION_UNESCAPE_CALLBACK, &Callbacks::keep_encoded, this, MHD_OPTION_END);
    if (!daemon_) throw std::runtime_error(fmt::format("cannot listen on {}:{}", host, port));
    guard_->start();
    const auto* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : port;
}

void HttpDaemon::stop() {
    if (!daemon_) return;
    // The library may not stop while a connection waits aside: every request still waiting
    // for its reply gets one now, and a reply that comes later is dropped.
    {
        std::lock_guard lock(waiting_mutex_);
        stopping_ = true;
        for (auto* slot : waiting_) deliver(*slot, Callbacks::stopping_reply());
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    guard_->stop();
}

} // namespace vorla::server
