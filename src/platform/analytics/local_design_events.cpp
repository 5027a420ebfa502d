#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/analytics/local_services.h"

#include <fmt/format.h>

namespace vorla::platform {
namespace {

class LocalDesignEvents final : public DesignEvents {
public:
    explicit LocalDesignEvents(std::shared_ptr<EventJournal> journal) : journal_(std::move(journal)) {}

    // Nothing needs setting up on the device; the line marks where a launch's events begin.
    void initialise() override { journal_->append(R"("action":"initialise")"); }

    void record(std::string_view name, float value) override {
        journal_->append(fmt::format(R"("name":{},"value":{})", json_quote(name), json_number(value)));
    }

private:
    std::shared_ptr<EventJournal> journal_;
};

} // namespace

std::unique_ptr<DesignEvents> make_local_design_events(std::shared_ptr<EventJournal> journal) {
    return std::make_unique<LocalDesignEvents>(std::move(journal));
}

} // namespace vorla::platform
