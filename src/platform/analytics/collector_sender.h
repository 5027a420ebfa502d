#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::platform {

class EventJournal;
class Log;
class MainThreadQueue;

struct CollectorOptions {
    std::string url;                                                  // http:// or https:// address
    std::chrono::milliseconds interval = std::chrono::seconds(10);    // between looks for new events
    std::chrono::milliseconds longest_wait = std::chrono::minutes(5); // backing off a failing collector
    std::chrono::milliseconds timeout = std::chrono::seconds(5);      // connect, read and write, each
    std::size_t batch_events = 200;
    std::size_t batch_bytes = 256 * 1024;
    // This device's random id, sent with every batch so the collector can tell devices
    // apart; nothing else about the device is sent.
    std::string install_id;
};

// Ships the journals' unsent lines to a collector from one background thread, as HTTP POSTs
// of {"service":"<journal stem>","install":"<install id>","events":[<line>,...]}. A batch counts as delivered on a
// 2xx answer only; anything else keeps it on disk and the sender tries again later, waiting
// twice as long each time up to longest_wait. Delivery is at least once: a batch whose answer
// was lost is sent again, and the collector can tell repeats by service and seq.
// Log lines are posted to the main thread; the queue and the log must outlive the sender
// and the tasks it posted.
class CollectorSender {
public:
    CollectorSender(CollectorOptions options, std::vector<std::shared_ptr<EventJournal>> journals,
                    MainThreadQueue& queue, Log& log);
    // Returns at once, whatever the network does: a request still under way is left to end
    // by itself on its thread, which from then on touches only what it shares with nobody
    // but the journals, posts nothing and marks nothing sent. What is unsent stays in the
    // journals for the next launch (a batch whose answer never came is sent again then).
    ~CollectorSender();
    CollectorSender(const CollectorSender&) = delete;
    CollectorSender& operator=(const CollectorSender&) = delete;

    // True when the address was usable and the sender runs.
    bool running() const { return pump_ != nullptr; }

private:
    // The form's own machinery: a thread and its HTTP client on the desktop
    // (collector_sender.cpp); a browser timer, fetch and beacons in the page
    // (web/collector_sender.cpp).
    struct Pump;
    std::shared_ptr<Pump> pump_;
};

// A collector address split the way the HTTP client takes it.
struct CollectorUrl {
    std::string origin; // "http://host:port"
    std::string path;   // "/collect", "/" when the address names none
};

// One batch as the collector takes it: {"service":...,"install":...,"events":[<line>,...]}.
std::string collector_batch_body(std::string_view service, std::string_view install_id,
                                 const std::vector<std::string>& lines);

// Accepts only http:// and https:// addresses with a host and no spaces or control characters.
std::optional<CollectorUrl> parse_collector_url(std::string_view url);

} // namespace vorla::platform
