#pragma once
// A log that keeps its lines, for tests that check what was logged.
#include "platform/core/log.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::test {

class RecordingLog final : public platform::Log {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    // The lines that contain `part`.
    std::size_t count(std::string_view part) const {
        return std::size_t(std::count_if(lines.begin(), lines.end(), [part](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }

    std::vector<std::string> lines;
};

} // namespace vorla::test
