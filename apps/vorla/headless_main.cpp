// vorla --headless: plays without a window, for testers and designers.
#include "headless_main.h"

#include "app/local_services.h"
#include "app/session.h"
#include "backend/headless/scripted_keyboard.h"
#include "backend/headless/headless_advert_presenter.h"
#include "backend/headless/recording_audio_device.h"
#include "backend/headless/headless_capture.h"
#include "backend/headless/jsonl_trace.h"
#include "app/headless/report.h"
#include "app/headless/runner.h"
#include "backend/headless/script.h"
#include "platform/core/log.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <random>
#include <thread>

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
    if (games.size() > 20) {
        long long total = 0;
        for (const auto& g : games) total += g.score;
        std::cout << fmt::format("{} games, mean score {:.0f}\n", games.size(), static_cast<double>(total) / games.size());
        return;
    }
    for (std::size_t i = 0; i < games.size(); ++i)
        std::cout << fmt::format("game {}: {} with {} points at row {}, {:.1f} s\n", i + 1, games[i].reason,
                                 games[i].score, games[i].row, games[i].ended - games[i].started);
    if (games.empty()) std::cout << "no game was played\n";
}

// One bot player's games in a fresh store: a scene of its own, so players can run side by side.
std::vector<headless::GameRecord> play_batch(const scene::SceneData& data, std::uint64_t seed, int games) {
    TemporaryStore store;
    platform::NullLog log;
    auto settings = platform::open_sqlite_settings(store.folder / "settings.sqlite", log);
    headless::JsonlTrace trace(nullptr, nullptr);
    Session session(data, *settings, log, trace, seed);
    headless::RunOptions run;
    run.autopilot = true;
    run.games = games;
    headless::Runner runner(session, trace, std::move(run), seed);
    runner.run();
    return runner.games();
}

// Many bot games for the balance report: split over the machine's cores, one player each.
std::vector<headless::GameRecord> play_batches(const scene::SceneData& data, std::uint64_t seed, int games) {
    const int players = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(games, 8));
    std::vector<std::vector<headless::GameRecord>> results(players);
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
        const int share = games / players + (p < games % players ? 1 : 0);
        threads.emplace_back([&, p, share] { results[p] = play_batch(data, seed + 1000003ULL * p, share); });
    }
    for (auto& t : threads) t.join();
    std::vector<headless::GameRecord> all;
    for (auto& r : results) all.insert(all.end(), r.begin(), r.end());
    return all;
}

} // namespace

int run_headless(const Options& options, const scene::SceneData& data, const std::filesystem::path& assets) {
    // A bot batch with nothing to replay or keep runs its players side by side.
    if (options.autopilot && options.games > 1 && options.script.empty() && options.trace.empty() && options.settings.empty()) {
        const auto games = play_batches(data, options.seed.value_or(1), options.games);
        print_summary(games);
        if (!options.report.empty()) headless::write_report(options.report, games, data);
        return 0;
    }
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
    platform::MainThreadQueue queue;
    platform::HeadlessAdvertPresenter presenter;
    headless::ScriptedKeyboard keyboard;
    LocalServices services(data.services, settings_file.parent_path(), assets, queue, log, trace, *settings, presenter, &keyboard);
    platform::RecordingAudioDevice audio(assets / "sounds", log);
    headless::HeadlessCapture capture;
    game::Services wired = services.services();
    wired.audio = &audio;
    wired.capture = &capture;
    Session session(data, *settings, log, trace, seed, wired, &queue);
    services.keep_install_id(*settings);
    trace.set_clock([&session] { return session.scene().time(); });

    headless::RunOptions run;
    run.script = std::move(script);
    run.autopilot = options.autopilot;
    run.seconds = options.seconds;
    run.games = options.games;
    run.keyboard = &keyboard;
    run.adverts = &presenter;
    headless::Runner runner(session, trace, std::move(run), seed);
    runner.run();

    print_summary(runner.games());
    if (!options.report.empty()) headless::write_report(options.report, runner.games(), data);
    return 0;
}

} // namespace vorla::app
