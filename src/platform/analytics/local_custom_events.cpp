/*
 * Turns each custom event into the members of one JSON line and appends them to a shared journal,
 * which supplies the sequence number and time.
 */
#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/analytics/local_services.h"

#include <fmt/format.h>

namespace vorla::platform {
namespace {

class LocalCustomEvents final : public CustomEvents {
public:
    explicit LocalCustomEvents(std::shared_ptr<EventJournal> journal) : journal_(std::move(journal)) {}

    void record(std::string_view name, const EventParams& params) override {
        // event_json already returns an object, so it goes in unquoted: event A with x = 1 gives
        // "name":"A","params":{"x":1}.
        journal_->append(fmt::format(R"("name":{},"params":{})", json_quote(name), event_json(params)));
    }

private:
    std::shared_ptr<EventJournal> journal_;
};

} // namespace

std::unique_ptr<CustomEvents> make_local_custom_events(std::shared_ptr<EventJournal> journal) {
    return std::make_unique<LocalCustomEvents>(std::move(journal));
}

} // namespace vorla::platform
