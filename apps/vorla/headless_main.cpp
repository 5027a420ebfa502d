// vorla --headless: plays without a window, for testers and designers.
#include "headless_main.h"
#include "headless_clip.h"

#include "app/headless/replay_run.h"
#include "app/headless/report.h"
#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/headless_advert_presenter.h"
#include "backend/headless/headless_capture.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/headless/recording_audio_device.h"
#include "backend/headless/script.h"
#include "backend/headless/scripted_keyboard.h"
#include "game/rules/manager.h"
#include "platform/core/log.h"
#include "wiring/local_services.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include <sched.h>

namespace vorla::app {

namespace {

void print_totals(const headless::BalanceTotals& totals) {
    std::cout << fmt::format("{} games, mean score {:.0f}\n", totals.games(),
                             totals.games() ? static_cast<double>(totals.score_sum()) / totals.games() : 0.0);
}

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

void print_summary(const headless::Runner& runner) {
    const auto& totals = runner.totals();
    if (totals.games() > headless::Runner::latest_kept) {
        print_totals(totals);
        return;
    }
    const auto& games = runner.latest_games();
    for (std::size_t i = 0; i < games.size(); ++i)
        std::cout << fmt::format("game {}: {} with {} points at row {}, {:.1f} s\n", i + 1, games[i].reason,
                                 games[i].score, games[i].row, games[i].ended - games[i].started);
    if (games.empty()) std::cout << "no game was played\n";
}

// One bot player's games in a fresh store of its own, in memory: a scene of its own, so players can run side by side.
headless::BalanceTotals play_batch(const scene::SceneData& data, std::uint64_t seed, int games,
                                   const headless::BotSkill& skill, double fps) {
    platform::NullLog log;
    auto settings = platform::open_memory_settings(log);
    headless::JsonlTrace trace(nullptr, nullptr);
    Session session(data, *settings, log, trace, seed);
    headless::RunOptions run;
    run.autopilot = true;
    run.games = games;
    run.skill = skill;
    run.fps = fps;
    headless::Runner runner(session, trace, std::move(run), seed);
    runner.run();
    return runner.totals();
}

// The CPUs this process may run on (taskset, a container's share), not the machine's count.
int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Many bot games for the balance report, `games` at each skill level, dealt to a fixed number
// of bot players so the same seed gives the same report on any machine; the players run on as
// many threads as there are CPUs to run them.
headless::BalanceTotals play_batches(const scene::SceneData& data, std::uint64_t seed, int games,
                                     const std::vector<headless::BotSkill>& skills, double fps) {
    constexpr int most_players = 8;
    const int players = std::clamp(games, 1, most_players);
    struct Share {
        const headless::BotSkill* skill;
        std::uint64_t seed;
        int games;
    };
    std::vector<Share> shares;
    for (std::size_t s = 0; s < skills.size(); ++s)
        for (int p = 0; p < players; ++p) {
            const int n = games / players + (p < games % players ? 1 : 0);
            // The first level keeps the seeds a single level has always had.
            if (n > 0) shares.push_back({&skills[s], seed + 1000003ULL * p + 7919ULL * s, n});
        }
    std::vector<headless::BalanceTotals> results(shares.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    const int workers = std::min(static_cast<int>(shares.size()), usable_cpus());
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < shares.size(); i = next++)
                results[i] = play_batch(data, shares[i].seed, shares[i].games, *shares[i].skill, fps);
        });
    for (auto& t : threads) t.join();
    headless::BalanceTotals all;
    for (const auto& r : results) all.merge(r);
    return all;
}

// --replay FILE: the replay's game alone, its trace, and whether it plays to its recorded score.
int run_replay(const Options& options, const scene::SceneData& data) {
    const replay::Replay r = headless::read_replay_file(options.replay);
    std::ofstream trace_file;
    if (!options.trace.empty()) {
        trace_file.open(options.trace, std::ios::binary | std::ios::trunc);
        if (!trace_file) throw std::runtime_error(fmt::format("{}: cannot write the trace", options.trace));
    }
    const auto played = headless::play_replay(data, r, options.trace.empty() ? nullptr : &trace_file);
    if (!played.ended) {
        std::cerr << fmt::format("{}: the game had not ended at its recorded end ({} points)\n", options.replay,
                                 played.score);
        return 1;
    }
    std::cout << fmt::format("replay: {} with {} points at row {}, {:.1f} s\n", played.reason, played.score, played.row,
                             played.seconds);
    if (played.score != r.score) {
        std::cerr << fmt::format("{}: plays to {} points, recorded {}\n", options.replay, played.score, r.score);
        return 1;
    }
    return 0;
}

} // namespace

int run_headless(const Options& options, const scene::SceneData& data, const std::filesystem::path& assets) {
    if (!options.replay.empty()) return run_replay(options, data);
    // A bot batch with nothing to replay or keep runs its players side by side; so does every
    // run at several levels (the options refuse those that would have something to keep).
    if (options.autopilot && (options.games > 1 || options.bot_skills.size() > 1) && options.script.empty() &&
        options.trace.empty() && options.settings.empty() && options.clip.empty() && options.replays.empty()) {
        const auto totals =
            play_batches(data, options.seed.value_or(1), options.games, options.bot_skills, options.fps);
        print_totals(totals);
        if (!options.report.empty()) headless::write_report(options.report, totals, data);
        return 0;
    }
    if (!options.clip.empty()) check_clip_folder(options.clip);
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
    auto settings = platform::open_sqlite_settings(
        settings_file, quiet, temporary ? platform::SettingsFile::Throwaway : platform::SettingsFile::Kept);

    const std::uint64_t seed = options.seed.value_or(1);
    platform::NullLog log;
    platform::MainThreadQueue queue;
    platform::HeadlessAdvertPresenter presenter;
    headless::ScriptedKeyboard keyboard;
    LocalServices services(data.services, settings_file.parent_path(), assets, queue, log, trace, *settings, presenter,
                           &keyboard);
    platform::RecordingAudioDevice audio(assets / "sounds", log);
    headless::HeadlessCapture capture;
    // A clip needs frames that were drawn: the real renderer, offscreen.
    std::optional<HeadlessClip> clip;
    if (!options.clip.empty()) clip.emplace(assets, data.capture.height);
    game::Services wired = services.services();
    wired.audio = &audio;
    wired.capture = clip ? &clip->capture() : &capture;
    Session session(data, *settings, log, trace, seed, wired, &queue);
    services.keep_install_id(*settings);
    trace.set_clock([&session] { return session.scene().time(); });

    headless::RunOptions run;
    run.script = std::move(script);
    run.autopilot = options.autopilot;
    run.seconds = options.seconds;
    run.games = options.games;
    run.fps = options.fps;
    run.keyboard = &keyboard;
    run.adverts = &presenter;
    run.skill = options.bot_skills.front();
    int kept = 0;
    if (!options.replays.empty()) {
        std::filesystem::create_directories(options.replays);
        trace.listen_events([&](const platform::TraceEvent& event) {
            if (event.name() == "gameend")
                headless::write_replay_file(std::filesystem::path(options.replays) /
                                                fmt::format("game-{:04}.replay", ++kept),
                                            session.built().manager->gamereplay);
        });
    }
    headless::Runner runner(session, trace, std::move(run), seed);
    if (clip) runner.render = [&] { clip->render(session.scene()); };
    runner.run();

    print_summary(runner);
    if (clip) {
        std::string line = options.clip + ": clip not saved: frame capture is off in the scene";
        const bool saved = session.built().recorder && clip->save(*session.built().recorder, options.clip, line);
        (saved ? std::cout : std::cerr) << line << '\n';
        if (!saved) return 1;
    }
    if (!options.report.empty()) headless::write_report(options.report, runner.totals(), data);
    return 0;
}

} // namespace vorla::app
