#include "platform/analytics/collector_sender.h"

#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vorla::platform {

namespace {

struct Connection {
    CollectorUrl url;
    std::unique_ptr<httplib::Client> client;
};

} // namespace

// What the sender's thread works on. It outlives the sender when a request is still under
// way at the end: `abandoned` then tells the thread that the queue and the log are gone.
struct CollectorSender::Pump {
    CollectorOptions options;
    std::vector<std::shared_ptr<EventJournal>> journals;
    MainThreadQueue* queue;
    Log* log;
    bool failing = false; // sender thread only

    std::mutex mutex; // guards abandoned, and the queue and log while they may be used
    std::condition_variable_any wake;
    bool abandoned = false;
    std::stop_source stopper; // asks the thread to end

    void run(std::stop_token stop, const Connection& connection);
    bool ship_all(std::stop_token stop, const Connection& connection);
    bool ship(EventJournal& journal, const Connection& connection);

    void report(std::string line) {
        std::lock_guard lock(mutex);
        if (abandoned) return;
        queue->post([&log = *log, line = std::move(line)] { log.write(line); });
    }
};

CollectorSender::CollectorSender(CollectorOptions options, std::vector<std::shared_ptr<EventJournal>> journals,
                                 MainThreadQueue& queue, Log& log) {
    auto url = parse_collector_url(options.url);
    if (!url) {
        // The address itself stays out of the log: it may carry a key.
        log.write("Analytics: the collector address is not an http:// or https:// address; events stay on this device");
        return;
    }
    pump_ = std::make_shared<Pump>();
    pump_->options = std::move(options);
    pump_->journals = std::move(journals);
    pump_->queue = &queue;
    pump_->log = &log;
    // Detached from the start: nothing ever waits for a request to end.
    std::thread([pump = pump_, url = std::move(*url), stop = pump_->stopper.get_token()] {
        const auto& options = pump->options;
        Connection connection{url, std::make_unique<httplib::Client>(url.origin)};
        connection.client->set_connection_timeout(options.timeout);
        connection.client->set_read_timeout(options.timeout);
        connection.client->set_write_timeout(options.timeout);
        pump->run(stop, connection);
    }).detach();
}

CollectorSender::~CollectorSender() {
    if (!pump_) return;
    {
        std::lock_guard lock(pump_->mutex);
        pump_->abandoned = true;
    }
    pump_->stopper.request_stop();
    pump_->wake.notify_all();
}

void CollectorSender::Pump::run(std::stop_token stop, const Connection& connection) {
    if (!connection.client->is_valid()) {
        report("Analytics: the collector address cannot be used; events stay on this device");
        return;
    }
    auto wait = options.interval;
    while (!stop.stop_requested()) {
        wait = ship_all(stop, connection) ? options.interval : std::min(wait * 2, options.longest_wait);
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, wait, [] { return false; });
    }
}

bool CollectorSender::Pump::ship_all(std::stop_token stop, const Connection& connection) {
    for (const auto& journal : journals) {
        while (!stop.stop_requested() && journal->sent_seq() < journal->written_seq()) {
            if (!ship(*journal, connection)) return false;
        }
    }
    if (failing) report("Analytics: the collector is reachable again");
    failing = false;
    return true;
}

bool CollectorSender::Pump::ship(EventJournal& journal, const Connection& connection) {
    const std::uint64_t written = journal.written_seq();
    JournalBatch batch = journal.read_unsent(options.batch_events, options.batch_bytes);
    if (batch.lines.empty()) {
        // Everything up to `written` is on disk, so what is left there is malformed (a line
        // torn by a crash): nothing worth another look.
        std::lock_guard lock(mutex);
        if (!abandoned) journal.mark_sent(written);
        return true;
    }
    if (batch.dropped > 0) {
        report(fmt::format("Analytics: {} unsent {} events were dropped to bound the files", batch.dropped,
                           journal.stem()));
    }
    const std::string body = collector_batch_body(journal.stem(), options.install_id, batch.lines);
    const auto result = connection.client->Post(connection.url.path, body, "application/json");
    std::string error;
    if (!result) {
        error = httplib::to_string(result.error());
    } else if (result->status < 200 || result->status >= 300) {
        error = fmt::format("HTTP {}", result->status);
    }
    if (!error.empty()) {
        if (!failing)
            report(fmt::format("Analytics: the collector cannot be reached ({}); events are kept for later", error));
        failing = true;
        return false;
    }
    // An answer that comes after the game has gone marks nothing: the game may be tearing
    // the journals' folder down, and the batch is simply sent again next time.
    bool marked = false;
    {
        std::lock_guard lock(mutex);
        if (abandoned) return false;
        marked = journal.mark_sent(batch.last_seq);
    }
    if (!marked) {
        report(fmt::format("Analytics: cannot store what was sent of the {} events; they may be sent twice",
                           journal.stem()));
    }
    return true;
}

} // namespace vorla::platform
