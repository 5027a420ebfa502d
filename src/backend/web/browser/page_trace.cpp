/*
 * Chooses from the page's query string between a trace that prints each event to the console as a
 * line of JSON and platform::NullTrace.
 */
#include "backend/web/browser/page_trace.h"

#include <emscripten.h>

// Only the parameter's presence counts, so "?trace=0" also turns the trace on.
EM_JS(bool, vorla_trace_wanted, (), { return new URLSearchParams(location.search).has("trace"); });
EM_JS(void, vorla_trace_line, (const char* line), { console.debug("vorla-trace " + UTF8ToString(line)); });

namespace vorla::web {
namespace {

class PageTrace final : public platform::Trace {
public:
    explicit PageTrace(std::function<double()> game_seconds) : game_seconds_(std::move(game_seconds)) {}

    void record(std::string_view ev, nlohmann::json fields) override {
        nlohmann::json line = {{"t", game_seconds_()}, {"ev", ev}};
        // Merged last, so a field named "t" or "ev" replaces the value set above; fields that are
        // not an object are left out.
        if (fields.is_object()) line.update(fields);
        vorla_trace_line(line.dump().c_str());
    }

private:
    std::function<double()> game_seconds_;
};

} // namespace

bool page_trace_wanted() { return vorla_trace_wanted(); }

std::unique_ptr<platform::Trace> make_page_trace(std::function<double()> game_seconds) {
    if (!vorla_trace_wanted()) return std::make_unique<platform::NullTrace>();
    return std::make_unique<PageTrace>(std::move(game_seconds));
}

} // namespace vorla::web
