// vorla --headless: plays without a window, for testers and designers.
#include "headless_main.h"

#include "app/session.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/headless/report.h"
#include "backend/headless/runner.h"
#include "backend/headless/script.h"
#include "platform/core/log.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace vorla::app {

namespace {

// A fresh store in a temporary folder, removed when the run ends.
struct TemporaryStore {
    std::filesystem::path folder;
    TemporaryStore() {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / fmt::format("vorla-{:08x}", rd());
        std::filesystem::create_directories(folder);
    }
    ~TemporaryStore() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void print_summary(const std::vector<headless::GameRecord>& games) {
    for (std::size_t i = 0; i < games.size(); ++i)
        std::cout << fmt::format("game {}: {} with {} points at row {}, {:.1f} s\n", i + 1, games[i].reason,
                                 games[i].score, games[i].row, games[i].ended - games[i].started);
    if (games.empty()) std::cout << "no game was played\n";
}

} // namespace

int run_headless(const Options& options, const scene::SceneData& data) {
    std::vector<headless::ScriptEvent> script;
    if (!options.script.empty()) script = headless::load_script(options.script);

    std::ofstream trace_file;
    if (!options.trace.empty()) {
        trace_file.open(options.trace, std::ios::binary | std::ios::trunc);
        if (!trace_file) throw std::runtime_error(fmt::format("{}: cannot write the trace", options.trace));
    }
    headless::JsonlTrace trace(options.trace.empty() ? nullptr : &trace_file, nullptr);

    std::optional<TemporaryStore> temporary;
    std::filesystem::path settings_file = options.settings;
    if (settings_file.empty()) {
        temporary.emplace();
        settings_file = temporary->folder / "settings.sqlite";
    }
    platform::NullLog quiet;
    auto settings = platform::open_sqlite_settings(settings_file, quiet);

    const std::uint64_t seed = options.seed.value_or(1);
    platform::NullLog log;
    Session session(data, *settings, log, trace, seed);
    trace.set_clock([&session] { return session.scene().time(); });

    headless::RunOptions run;
    run.script = std::move(script);
    run.autopilot = options.autopilot;
    run.seconds = options.seconds;
    run.games = options.games;
    headless::Runner runner(session, trace, std::move(run), seed);
    runner.run();

    print_summary(options.games > 20 ? std::vector<headless::GameRecord>{} : runner.games());
    if (!options.report.empty()) headless::write_report(options.report, runner.games(), data);
    return 0;
}

} // namespace vorla::app
