#include "platform/analytics/collector_sender.h"

#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#ifndef __EMSCRIPTEN__
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include <algorithm>

namespace vorla::platform {

// The page has no threads or sockets: the web build's sender is its own (browser backend).
#ifndef __EMSCRIPTEN__
struct CollectorSender::Connection {
    CollectorUrl url;
    std::unique_ptr<httplib::Client> client;
};

// What the sender's thread works on. It outlives the sender when a request is still under
// way at the end: `abandoned` then tells the thread that the queue and the log are gone.
struct CollectorSender::Shared {
    CollectorOptions options;
    std::vector<std::shared_ptr<EventJournal>> journals;
    MainThreadQueue* queue;
    Log* log;
    bool failing = false; // sender thread only

    std::mutex mutex; // guards abandoned, and the queue and log while they may be used
    std::condition_variable_any wake;
    bool abandoned = false;

    void report(std::string line) {
        std::lock_guard lock(mutex);
        if (abandoned) return;
        queue->post([&log = *log, line = std::move(line)] { log.write(line); });
    }
};

CollectorSender::CollectorSender(CollectorOptions options, std::vector<std::shared_ptr<EventJournal>> journals,
                                 MainThreadQueue& queue, Log& log)
    : shared_(std::make_shared<Shared>()) {
    shared_->options = std::move(options);
    shared_->journals = std::move(journals);
    shared_->queue = &queue;
    shared_->log = &log;
    auto url = parse_collector_url(shared_->options.url);
    if (!url) {
        // The address itself stays out of the log: it may carry a key.
        log.write("Analytics: the collector address is not an http:// or https:// address; events stay on this device");
        return;
    }
    // Detached from the start: nothing ever waits for a request to end.
    std::thread([shared = shared_, url = std::move(*url), stop = stop_.get_token()] {
        const auto& options = shared->options;
        Connection connection{url, std::make_unique<httplib::Client>(url.origin)};
        connection.client->set_connection_timeout(options.timeout);
        connection.client->set_read_timeout(options.timeout);
        connection.client->set_write_timeout(options.timeout);
        run(stop, *shared, connection);
    }).detach();
    running_ = true;
}

CollectorSender::~CollectorSender() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->abandoned = true;
    }
    stop_.request_stop();
    shared_->wake.notify_all();
}

void CollectorSender::run(std::stop_token stop, Shared& shared, const Connection& connection) {
    if (!connection.client->is_valid()) {
        shared.report("Analytics: the collector address cannot be used; events stay on this device");
        return;
    }
    auto wait = shared.options.interval;
    while (!stop.stop_requested()) {
        wait = ship_all(stop, shared, connection) ? shared.options.interval
                                                  : std::min(wait * 2, shared.options.longest_wait);
        std::unique_lock lock(shared.mutex);
        shared.wake.wait_for(lock, stop, wait, [] { return false; });
    }
}

bool CollectorSender::ship_all(std::stop_token stop, Shared& shared, const Connection& connection) {
    for (const auto& journal : shared.journals) {
        while (!stop.stop_requested() && journal->sent_seq() < journal->written_seq()) {
            if (!ship(shared, *journal, connection)) return false;
        }
    }
    if (shared.failing) shared.report("Analytics: the collector is reachable again");
    shared.failing = false;
    return true;
}

bool CollectorSender::ship(Shared& shared, EventJournal& journal, const Connection& connection) {
    const std::uint64_t written = journal.written_seq();
    JournalBatch batch = journal.read_unsent(shared.options.batch_events, shared.options.batch_bytes);
    if (batch.lines.empty()) {
        // Everything up to `written` is on disk, so what is left there is malformed (a line
        // torn by a crash): nothing worth another look.
        std::lock_guard lock(shared.mutex);
        if (!shared.abandoned) journal.mark_sent(written);
        return true;
    }
    if (batch.dropped > 0) {
        shared.report(fmt::format("Analytics: {} unsent {} events were dropped to bound the files", batch.dropped,
                                  journal.stem()));
    }
    const std::string body = collector_batch_body(journal.stem(), shared.options.install_id, batch.lines);
    const auto result = connection.client->Post(connection.url.path, body, "application/json");
    std::string error;
    if (!result) {
        error = httplib::to_string(result.error());
    } else if (result->status < 200 || result->status >= 300) {
        error = fmt::format("HTTP {}", result->status);
    }
    if (!error.empty()) {
        if (!shared.failing)
            shared.report(
                fmt::format("Analytics: the collector cannot be reached ({}); events are kept for later", error));
        shared.failing = true;
        return false;
    }
    // An answer that comes after the game has gone marks nothing: the game may be tearing
    // the journals' folder down, and the batch is simply sent again next time.
    bool marked = false;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.abandoned) return false;
        marked = journal.mark_sent(batch.last_seq);
    }
    if (!marked) {
        shared.report(fmt::format("Analytics: cannot store what was sent of the {} events; they may be sent twice",
                                  journal.stem()));
    }
    return true;
}

#endif

std::string collector_batch_body(std::string_view service, std::string_view install_id,
                                 const std::vector<std::string>& lines) {
    return fmt::format(R"({{"service":{},"install":{},"events":[{}]}})", json_quote(service), json_quote(install_id),
                       fmt::join(lines, ","));
}

std::optional<CollectorUrl> parse_collector_url(std::string_view url) {
    const bool printable =
        std::all_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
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
