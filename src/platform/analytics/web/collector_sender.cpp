// The analytics sender in the page: no threads, so a browser timer looks for unsent lines and
// fetch posts them, one batch at a time, with the desktop sender's rules (2xx only counts,
// doubling waits while the collector fails); while the browser knows it is offline it posts
// nothing. When the page is hidden, every unsent batch goes out at once as a beacon, which
// the browser delivers even if the page is closed; beacons carry no answer, so their lines
// stay unsent and go again later (the collector tells repeats by service and seq).
#include "platform/analytics/collector_sender.h"

#include "backend/web/page/page_hidden.h"
#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <emscripten.h>
#include <emscripten/fetch.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstring>

EM_JS(bool, vorla_send_beacon, (const char* url, const char* body), {
    if (!navigator.sendBeacon) return false;
    return navigator.sendBeacon(UTF8ToString(url), new Blob([UTF8ToString(body)], {
                                    type:
                                        "application/json"
                                }));
});

// A browser that knows it has no network: a post would only fail, and say so on the console.
EM_JS(bool, vorla_offline, (), { return navigator.onLine == false; });

namespace vorla::platform {

struct CollectorSender::Pump : std::enable_shared_from_this<Pump> {
    CollectorOptions options;
    std::string url;
    std::vector<std::shared_ptr<EventJournal>> journals;
    MainThreadQueue& queue;
    Log& log;
    bool failing = false;
    bool sending = false;
    bool stopped = false;
    std::chrono::milliseconds wait{0};
    std::unique_ptr<web::PageHiddenListener> hidden;

    Pump(CollectorOptions o, std::string u, std::vector<std::shared_ptr<EventJournal>> j, MainThreadQueue& q, Log& l)
        : options(std::move(o)), url(std::move(u)), journals(std::move(j)), queue(q), log(l), wait(options.interval) {}

    struct Batch {
        std::shared_ptr<EventJournal> journal;
        std::uint64_t last_seq = 0;
        std::string body;
    };

    // The next batch of the first journal with unsent lines; empty when all is sent.
    std::optional<Batch> next_batch() {
        for (const auto& journal : journals) {
            while (journal->sent_seq() < journal->written_seq()) {
                const std::uint64_t written = journal->written_seq();
                JournalBatch batch = journal->read_unsent(options.batch_events, options.batch_bytes);
                if (batch.lines.empty()) {
                    journal->mark_sent(written); // what is left is torn lines, not worth another look
                    continue;
                }
                if (batch.dropped > 0)
                    report(fmt::format("Analytics: {} unsent {} events were dropped to bound the files", batch.dropped,
                                       journal->stem()));
                return Batch{journal, batch.last_seq,
                             collector_batch_body(journal->stem(), options.install_id, batch.lines)};
            }
        }
        return std::nullopt;
    }

    void schedule(std::chrono::milliseconds after) {
        if (stopped) return;
        auto* self = new std::shared_ptr<Pump>(shared_from_this());
        emscripten_set_timeout(
            [](void* arg) {
                std::unique_ptr<std::shared_ptr<Pump>> pump(static_cast<std::shared_ptr<Pump>*>(arg));
                (*pump)->tick();
            },
            static_cast<double>(after.count()), self);
    }

    void tick() {
        if (stopped || sending) return;
        if (vorla_offline()) return schedule(options.interval); // looks again later, quietly
        auto batch = next_batch();
        if (!batch) {
            if (failing) report("Analytics: the collector is reachable again");
            failing = false;
            wait = options.interval;
            return schedule(options.interval);
        }
        post(std::move(*batch));
    }

    struct InFlight {
        std::shared_ptr<Pump> pump;
        Batch batch;
    };

    void post(Batch batch) {
        sending = true;
        auto* flight = new InFlight{shared_from_this(), std::move(batch)};
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "POST");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(options.timeout.count() * 2);
        static const char* headers[] = {"Content-Type", "application/json", nullptr};
        attr.requestHeaders = headers;
        attr.requestData = flight->batch.body.data();
        attr.requestDataSize = flight->batch.body.size();
        attr.userData = flight;
        attr.onsuccess = attr.onerror = [](emscripten_fetch_t* fetch) {
            std::unique_ptr<InFlight> flight(static_cast<InFlight*>(fetch->userData));
            const int status = fetch->status;
            emscripten_fetch_close(fetch);
            flight->pump->answered(flight->batch, status);
        };
        emscripten_fetch(&attr, url.c_str());
    }

    void answered(const Batch& batch, int status) {
        sending = false;
        if (stopped) return;
        if (status < 200 || status >= 300) {
            const std::string error = status == 0 ? "no answer" : fmt::format("HTTP {}", status);
            if (!failing)
                report(
                    fmt::format("Analytics: the collector cannot be reached ({}); events are kept for later", error));
            failing = true;
            wait = std::min(wait * 2, options.longest_wait);
            return schedule(wait);
        }
        if (!batch.journal->mark_sent(batch.last_seq))
            report(fmt::format("Analytics: cannot store what was sent of the {} events; they may be sent twice",
                               batch.journal->stem()));
        schedule(std::chrono::milliseconds(0));
    }

    // Everything unsent, as beacons; the batches stay unsent (beacons bring no answer).
    void flush_as_beacons() {
        for (const auto& journal : journals) {
            if (journal->sent_seq() >= journal->written_seq()) continue;
            JournalBatch batch = journal->read_unsent(options.batch_events, options.batch_bytes);
            if (batch.lines.empty()) continue;
            const std::string body = collector_batch_body(journal->stem(), options.install_id, batch.lines);
            vorla_send_beacon(url.c_str(), body.c_str());
        }
    }

    void report(std::string line) {
        queue.post([&log = log, line = std::move(line)] { log.write(line); });
    }
};

CollectorSender::CollectorSender(CollectorOptions options, std::vector<std::shared_ptr<EventJournal>> journals,
                                 MainThreadQueue& queue, Log& log) {
    const auto url = parse_collector_url(options.url);
    if (!url) {
        // The address itself stays out of the log: it may carry a key.
        log.write("Analytics: the collector address is not an http:// or https:// address; events stay on this device");
        return;
    }
    pump_ = std::make_shared<Pump>(std::move(options), url->origin + url->path, std::move(journals), queue, log);
    pump_->hidden = std::make_unique<web::PageHiddenListener>([pump = pump_.get()] { pump->flush_as_beacons(); });
    pump_->schedule(std::chrono::milliseconds(0));
}

CollectorSender::~CollectorSender() {
    if (!pump_) return;
    pump_->stopped = true;
    pump_->hidden.reset(); // a waiting timer finds the pump stopped and lets it go
}

} // namespace vorla::platform
