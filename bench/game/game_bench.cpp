// The engine and game cost of one simulated frame during play, and of a whole game.
#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/jsonl_trace.h"
#include "game/rules/manager.h"
#include "platform/core/log.h"
#include "scene/scene_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace vorla;

// Members are destroyed in reverse order, so the runner and the session go before the settings
// store, trace and log that were handed to them. Keep them declared in this order.
struct Bench {
    platform::NullLog log;
    std::filesystem::path file = std::filesystem::temp_directory_path() / "vorla-bench-settings.sqlite";
    scene::SceneData data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    std::unique_ptr<platform::SettingsStore> settings;
    headless::JsonlTrace trace{nullptr, nullptr};
    std::unique_ptr<app::Session> session;
    std::unique_ptr<headless::Runner> runner;

    explicit Bench(std::uint64_t seed) {
        // A settings file left by an earlier Bench is removed first, so each one starts from an
        // empty store.
        std::filesystem::remove(file);
        settings = platform::open_sqlite_settings(file, log);
        session = std::make_unique<app::Session>(data, *settings, log, trace, seed);
        headless::RunOptions options;
        options.autopilot = true;
        runner = std::make_unique<headless::Runner>(*session, trace, options, seed);
    }
    bool playing() const {
        return session->built().manager->gameactive && session->built().manager->state == "Jumping";
    }
};

void frame_during_play(benchmark::State& state) {
    Bench b(11);
    std::uint64_t seed = 11;
    for (auto _ : state) {
        if (!b.playing()) {
            // Getting into the next game stays off the clock. The first loop gives up after 600
            // frames; the second only ends once play is on, so the timed frame below is always one
            // of play.
            state.PauseTiming();
            // Into the next game's play, past its countdown.
            for (int i = 0; i < 600 && !(b.playing() && b.session->scene().time() > 0); ++i) b.runner->frame();
            while (!b.playing()) b.runner->frame();
            ++seed;
            state.ResumeTiming();
        }
        b.runner->frame();
    }
}
BENCHMARK(frame_during_play);

void whole_game(benchmark::State& state) {
    std::uint64_t seed = 1;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration plays its own seed, 1, 2, 3 and so on.
        Bench b(seed++);
        state.ResumeTiming();
        b.runner->frame();
        b.session->scene().pointer_down({540, 960});
        while (b.runner->games_played() == 0) {
            b.runner->frame();
            ++frames;
        }
    }
    // The total is divided by the iterations: games of 900, 1000 and 1100 frames report 1000.
    state.counters["frames/game"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(whole_game)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
