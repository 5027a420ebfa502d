/*
 * Turns each tracker event into two JSON string members and appends them as one line to a shared
 * journal.
 */
#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/analytics/local_services.h"

#include <fmt/format.h>

namespace vorla::platform {
namespace {

class LocalTracker final : public Tracker {
public:
    explicit LocalTracker(std::shared_ptr<EventJournal> journal) : journal_(std::move(journal)) {}

    void send(std::string_view name, std::string_view data) override {
        // The payload is quoted even when it is JSON itself: {"a":1} is stored as the string
        // "{\"a\":1}", so malformed data cannot break the line.
        journal_->append(fmt::format(R"("name":{},"data":{})", json_quote(name), json_quote(data)));
    }

private:
    std::shared_ptr<EventJournal> journal_;
};

} // namespace

std::unique_ptr<Tracker> make_local_tracker(std::shared_ptr<EventJournal> journal) {
    return std::make_unique<LocalTracker>(std::move(journal));
}

} // namespace vorla::platform
