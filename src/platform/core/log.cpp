/*
 * Sends log lines to standard error through an spdlog logger that lives in spdlog's global
 * registry under a fixed name.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace vorla::platform {
namespace {

class ConsoleLog final : public Log {
public:
    ConsoleLog() : logger_(spdlog::stderr_color_mt("vorla")) { logger_->set_pattern("[%H:%M:%S.%e] %v"); }
    // spdlog refuses a second logger under a registered name, so a later ConsoleLog depends on
    // this drop.
    ~ConsoleLog() override { spdlog::drop("vorla"); }
    void write(std::string_view line) override { logger_->info("{}", line); }

private:
    std::shared_ptr<spdlog::logger> logger_;
};

} // namespace

std::unique_ptr<Log> make_console_log() { return std::make_unique<ConsoleLog>(); }

} // namespace vorla::platform
