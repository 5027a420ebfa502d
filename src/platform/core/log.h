#pragma once
#include <memory>
#include <string_view>

namespace vorla::platform {

// The platform's log: one line of text per call. Services write their progress and
// failure lines here; the headless backend also copies them into its trace.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(std::string_view line) = 0;
};

// Writes to standard error through spdlog.
std::unique_ptr<Log> make_console_log();

// Drops every line (for tools and tests that do not care).
class NullLog final : public Log {
public:
    void write(std::string_view) override {}
};

} // namespace vorla::platform
