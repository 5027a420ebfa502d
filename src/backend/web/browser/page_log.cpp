/*
 * Sends each log line to the browser console with a "vorla: " prefix; the joined string is a
 * temporary that lasts through the JavaScript call.
 */
#include "backend/web/browser/page_log.h"

#include <emscripten.h>

#include <string>

EM_JS(void, vorla_console_log, (const char* line), { console.log(UTF8ToString(line)); });

namespace vorla::web {
namespace {

class PageLog final : public platform::Log {
public:
    void write(std::string_view line) override { vorla_console_log(("vorla: " + std::string(line)).c_str()); }
};

} // namespace

std::unique_ptr<platform::Log> make_page_log() { return std::make_unique<PageLog>(); }

} // namespace vorla::web
