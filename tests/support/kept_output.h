#pragma once
// Small real pieces the analytics and advert tests share: a scratch folder, a log and a
// trace that keep what they are given, and the lines of the files they write.
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "support/recording_log.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vorla::test {

using KeptLog = RecordingLog;

class KeptTrace final : public platform::Trace {
public:
    struct Event {
        std::string ev;
        nlohmann::json fields;
    };
    void record(std::string_view ev, nlohmann::json fields) override {
        events.push_back({std::string(ev), std::move(fields)});
    }
    std::vector<Event> events;
};

inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<nlohmann::json> read_json_lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> objects;
    for (const auto& line : read_lines(file)) objects.push_back(nlohmann::json::parse(line));
    return objects;
}

} // namespace vorla::test
