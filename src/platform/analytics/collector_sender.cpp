#include "platform/analytics/collector_sender.h"

#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif

#include <algorithm>

namespace vorla::platform {

// The page has no threads or sockets: the web build's sender is its own (browser backend).
#ifndef __EMSCRIPTEN__
struct CollectorSender::Connection {
    CollectorUrl url;
    std::unique_ptr<httplib::Client> client;
};

CollectorSender::CollectorSender(CollectorOptions options, std::vector<std::shared_ptr<EventJournal>> journals,
                                 MainThreadQueue& queue, Log& log)
    : options_(std::move(options)), journals_(std::move(journals)), queue_(queue), log_(log) {
    auto url = parse_collector_url(options_.url);
    if (!url) {
        // The address itself stays out of the log: it may carry a key.
        log_.write("Analytics: the collector address is not an http:// or https:// address; events stay on this device");
        return;
    }
    thread_ = std::jthread([this, url = std::move(*url)](std::stop_token stop) {
        Connection connection{url, std::make_unique<httplib::Client>(url.origin)};
        connection.client->set_connection_timeout(options_.timeout);
        connection.client->set_read_timeout(options_.timeout);
        connection.client->set_write_timeout(options_.timeout);
        run(stop, connection);
    });
}

CollectorSender::~CollectorSender() {
    thread_.request_stop();
    wake_.notify_all();
}

void CollectorSender::run(std::stop_token stop, const Connection& connection) {
    if (!connection.client->is_valid()) {
        report("Analytics: the collector address cannot be used; events stay on this device");
        return;
    }
    auto wait = options_.interval;
    while (!stop.stop_requested()) {
        wait = ship_all(stop, connection) ? options_.interval : std::min(wait * 2, options_.longest_wait);
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, stop, wait, [] { return false; });
    }
}

bool CollectorSender::ship_all(std::stop_token stop, const Connection& connection) {
    for (const auto& journal : journals_) {
        while (!stop.stop_requested() && journal->sent_seq() < journal->written_seq()) {
            if (!ship(*journal, connection)) return false;
        }
    }
    if (failing_) report("Analytics: the collector is reachable again");
    failing_ = false;
    return true;
}

bool CollectorSender::ship(EventJournal& journal, const Connection& connection) {
    const std::uint64_t written = journal.written_seq();
    JournalBatch batch = journal.read_unsent(options_.batch_events, options_.batch_bytes);
    if (batch.lines.empty()) {
        // Everything up to `written` is on disk, so what is left there is malformed (a line
        // torn by a crash): nothing worth another look.
        journal.mark_sent(written);
        return true;
    }
    if (batch.dropped > 0) {
        report(fmt::format("Analytics: {} unsent {} events were dropped to bound the files", batch.dropped,
                           journal.stem()));
    }
    const std::string body = fmt::format(R"({{"service":{},"events":[{}]}})", json_quote(journal.stem()),
                                         fmt::join(batch.lines, ","));
    const auto result = connection.client->Post(connection.url.path, body, "application/json");
    std::string error;
    if (!result) {
        error = httplib::to_string(result.error());
    } else if (result->status < 200 || result->status >= 300) {
        error = fmt::format("HTTP {}", result->status);
    }
    if (!error.empty()) {
        if (!failing_) report(fmt::format("Analytics: the collector cannot be reached ({}); events are kept for later", error));
        failing_ = true;
        return false;
    }
    if (!journal.mark_sent(batch.last_seq)) {
        report(fmt::format("Analytics: cannot store what was sent of the {} events; they may be sent twice",
                           journal.stem()));
    }
    return true;
}

void CollectorSender::report(std::string line) {
    queue_.post([&log = log_, line = std::move(line)] { log.write(line); });
}
#endif

std::optional<CollectorUrl> parse_collector_url(std::string_view url) {
    const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
    });
    if (!printable) return std::nullopt;
    std::size_t scheme_end = 0;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.starts_with(scheme)) scheme_end = scheme.size();
    }
    if (scheme_end == 0) return std::nullopt;
    const std::size_t path_start = std::min(url.find('/', scheme_end), url.size());
    const std::string_view host = url.substr(scheme_end, path_start - scheme_end);
    // A user:password@ part is refused: it would put a secret in the scene file and the log.
    if (host.empty() || host.front() == ':' || host.find('@') != std::string_view::npos) return std::nullopt;
    const std::string_view path = path_start < url.size() ? url.substr(path_start) : std::string_view("/");
    return CollectorUrl{std::string(url.substr(0, path_start)), std::string(path)};
}

} // namespace vorla::platform
