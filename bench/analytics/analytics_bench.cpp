// What one analytics event costs the main thread: building its data text, and appending
// its line to a journal on the real disk.
#include "platform/analytics/event_journal.h"
#include "platform/analytics/event_json.h"
#include "platform/core/log.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace vorla::platform;

const EventParams game_end = {
    {"Fails", 1.0f}, {"Fail Duration", 37.216f}, {"Fail Score", 120.0f}, {"Fail Reason - Time Out", 1.0f}};

void event_json_of_a_game_end(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(event_json(game_end));
}
BENCHMARK(event_json_of_a_game_end);

void journal_append(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "vorla-analytics-bench";
    std::filesystem::remove_all(folder);
    NullLog log;
    {
        EventJournal journal(folder, "custom", log);
        const std::string members = R"("name":"Vorla","params":)" + event_json(game_end);
        for (auto _ : state) journal.append(members);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(journal_append);

} // namespace

BENCHMARK_MAIN();
