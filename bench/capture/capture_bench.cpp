// The cost of frame capture: whole frames of the game in play (the real scene and renderer,
// in a window opened and smoothed as the game's is, captures scaled and spaced as the scene
// says) without capture, with the game's capture (GPU copy only), and with every capture
// read back to the CPU; and the memory the captures hold once the budget is reached.
// BM_CaptureOnOff switches the game's capture on and off within one process, block by
// block, and gives the median cost of paired blocks: steadier than two processes' figures
// on a shared machine, whose frames move by more from process to process than capture costs.
//   build/bench/capture/vorla_capture_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//   --benchmark_report_aggregates_only=true
// On the offscreen driver unless SDL_VIDEODRIVER says otherwise (x11 under Xvfb).
#include "app/headless/autopilot.h"
#include "app/session.h"
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "game/capture/recordmanager.h"
#include "game/rules/manager.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "scene/scene_file.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vorla;
using Clock = std::chrono::steady_clock;

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

enum Mode { NoCapture = 0, GpuCopy = 1, ReadEveryFrame = 2, Switched = 3 };

// The game's capture, which can be switched off: then the capture handed back for reuse is
// returned as it was, so the record keeper does all its own work and only the GPU copy is
// left out. With nothing to hand back (the budget not yet full) it captures all the same.
class SwitchedCapture final : public platform::ScreenCapture {
public:
    explicit SwitchedCapture(gl::GlScreenCapture& inner) : inner_(inner) {}
    int screen_width() const override { return inner_.screen_width(); }
    int screen_height() const override { return inner_.screen_height(); }
    int capture_width() const override { return inner_.capture_width(); }
    int capture_height() const override { return inner_.capture_height(); }
    std::shared_ptr<platform::CapturedFrame> capture(std::shared_ptr<platform::CapturedFrame> reuse) override {
        if (!on && reuse) return reuse;
        if (!on) ++copies_while_off;
        return inner_.capture(std::move(reuse));
    }

    bool on = true;
    int copies_while_off = 0;

private:
    gl::GlScreenCapture& inner_;
};

// CPU of every thread of the process and the wall clock, in seconds.
struct Clocks {
    double cpu = 0, wall = 0;
    static Clocks now() {
        timespec cpu{}, wall{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        clock_gettime(CLOCK_MONOTONIC, &wall);
        return {double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9, double(wall.tv_sec) + double(wall.tv_nsec) * 1e-9};
    }
    Clocks operator-(const Clocks& o) const { return {cpu - o.cpu, wall - o.wall}; }
};

double median(std::vector<double> xs) {
    if (xs.empty()) return 0;
    std::sort(xs.begin(), xs.end());
    const std::size_t mid = xs.size() / 2;
    return xs.size() % 2 ? xs[mid] : (xs[mid - 1] + xs[mid]) / 2;
}

// One game in a window, played by the autopilot.
struct Play {
    platform::NullLog log;
    platform::NullTrace trace;
    // One settings file per process: two runs of the bench at once must not open or remove
    // each other's store (SQLite then fails to open it, and the run aborts).
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vorla-capture-bench-" + std::to_string(getpid()) + ".sqlite");
    scene::SceneData data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<gl::Renderer> renderer;
    std::optional<gl::GlScreenCapture> capture;
    std::optional<SwitchedCapture> switched;
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<app::Session> session;
    headless::Autopilot autopilot{5};
    double end_of_frame_seconds = 0;

    Play(glm::ivec2 size, Mode mode, std::string& error) {
        sdl::WindowOptions options;
        options.width = size.x;
        options.height = size.y;
        options.vsync = false;
        options.max_fps = 0;
        options.samples = 0;
        window = sdl::Window::open(options, error);
        if (!window) return;
        renderer = std::make_unique<gl::Renderer>(std::string(VORLA_SOURCE_ASSETS), nullptr, gl::AntiAliasing::Auto);
        game::Services services;
        if (mode != NoCapture)
            services.capture = &capture.emplace(
                gl::CaptureSource{0, [this] { return window->drawable_size(); }},
                mode == ReadEveryFrame ? gl::Readback::EveryFrame : gl::Readback::OnRequest, data.capture.height);
        if (mode == Switched) services.capture = &switched.emplace(*capture);
        remove_store();
        settings = platform::open_sqlite_settings(file, log);
        session = std::make_unique<app::Session>(data, *settings, log, trace, 5, services);
    }
    ~Play() {
        session.reset(); // captures go while the context is there
        settings.reset();
        remove_store();
    }
    // The store and the journal files SQLite keeps beside it.
    void remove_store() const {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    }

    void frame() {
        draw();
        end_of_frame();
        present();
    }
    void draw() {
        engine::Scene& scene = session->scene();
        if (!session->built().manager->gameactive) scene.pointer_down({540, 960});
        else if (const float dx = autopilot.steer(*session); dx != 0) scene.pointer_drag({dx, 0});
        session->queue().drain();
        scene.frame(1.0 / 60);
        renderer->draw(scene, window->drawable_size());
    }
    // Where the capture happens.
    void end_of_frame() {
        const auto start = Clock::now();
        session->scene().end_of_frame();
        end_of_frame_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    void present() {
        window->swap();
        glFinish();
    }
    void report(benchmark::State& state) const {
        state.counters["end_of_frame_ms"] =
            benchmark::Counter(end_of_frame_seconds * 1e3, benchmark::Counter::kAvgIterations);
        const game::recordmanager* recorder = session->built().recorder;
        if (!recorder || !capture) return;
        state.counters["held_MiB"] = double(recorder->heldbytes()) / (1024.0 * 1024.0);
        state.counters["kept"] = double(recorder->screenshots.size());
        state.counters["textures_made"] = capture->counts().textures_made;
    }
};

// A run without a window is skipped from inside the benchmark loop: skipped before it,
// Google Benchmark 1.7 counts the run as 0 iterations and aborts the whole program when it
// checks that every repetition ran as many iterations as the others.
bool skip_without_window(benchmark::State& state, const Play& play, const std::string& error) {
    if (play.window) return false;
    std::fprintf(stderr, "%lldx%lld mode %lld: no window: %s\n", static_cast<long long>(state.range(0)),
                 static_cast<long long>(state.range(1)), static_cast<long long>(state.range(2)), error.c_str());
    for (auto _ : state) {
        state.SkipWithError(error.c_str());
        break;
    }
    return true;
}

// Into play, and past the budget so captures are being reused.
void warm_up(Play& play) {
    for (int i = 0; i < 300; ++i) play.frame();
    play.end_of_frame_seconds = 0;
}

// Wall time of whole frames, the rasteriser's work included (glFinish each frame).
void BM_FrameInPlay(benchmark::State& state) {
    std::string error;
    Play play({int(state.range(0)), int(state.range(1))}, Mode(state.range(2)), error);
    if (skip_without_window(state, play, error)) return;
    warm_up(play);
    const double cpu = process_cpu_seconds();
    for (auto _ : state) play.frame();
    // Every thread of the process: the rasteriser's work is there, not on this thread.
    state.counters["process_cpu_ms"] =
        benchmark::Counter((process_cpu_seconds() - cpu) * 1e3, benchmark::Counter::kAvgIterations);
    play.report(state);
}
// Arguments: width, height, mode (0 no capture, 1 the game's capture, 2 read back every frame).
BENCHMARK(BM_FrameInPlay)
    ->ArgsProduct({{540}, {960}, {NoCapture, GpuCopy, ReadEveryFrame}})
    ->ArgsProduct({{1080}, {1920}, {NoCapture, GpuCopy, ReadEveryFrame}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Capture on against off in one process: each iteration plays a block of frames with capture
// on and one with it off, in turns (on first, then off first), and the cost is on / off - 1
// of the pair, CPU over every thread and wall (glFinish each frame, so a block's work is
// done within it). The counters are the medians over the pairs; the blocks are an even
// number of frames, so each holds as many captures.
void BM_CaptureOnOff(benchmark::State& state) {
    std::string error;
    Play play({int(state.range(0)), int(state.range(1))}, Switched, error);
    if (skip_without_window(state, play, error)) return;
    const int block = int(state.range(2));
    warm_up(play);
    auto play_block = [&](bool on) {
        play.switched->on = on;
        const Clocks start = Clocks::now();
        for (int i = 0; i < block; ++i) play.frame();
        return Clocks::now() - start;
    };
    std::vector<double> cpu_cost, wall_cost, cpu_off_ms;
    bool on_first = true;
    for (auto _ : state) {
        const Clocks first = play_block(on_first), second = play_block(!on_first);
        const Clocks& on = on_first ? first : second;
        const Clocks& off = on_first ? second : first;
        cpu_cost.push_back((on.cpu / off.cpu - 1) * 100);
        wall_cost.push_back((on.wall / off.wall - 1) * 100);
        cpu_off_ms.push_back(off.cpu * 1e3 / block);
        on_first = !on_first;
    }
    state.counters["cpu_cost_pct"] = median(cpu_cost);
    state.counters["wall_cost_pct"] = median(wall_cost);
    state.counters["cpu_off_ms"] = median(cpu_off_ms);
    state.counters["pairs"] = double(cpu_cost.size());
    state.counters["copies_while_off"] = play.switched->copies_while_off;
    // A copy made while off (nothing to hand back yet) makes the pairs compare copy with copy.
    if (play.switched->copies_while_off > 0) state.SkipWithError("the capture budget was not full after the warm-up");
}
// Arguments: width, height, frames a block.
BENCHMARK(BM_CaptureOnOff)
    ->Args({540, 960, 20})
    ->Args({1080, 1920, 20})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The capture on its own: the frame is drawn and finished with the clock stopped, then the
// end of the frame (the capture) runs and is finished on the clock. Less noisy than the
// difference of two whole-frame figures on a busy machine.
void BM_CaptureAlone(benchmark::State& state) {
    std::string error;
    Play play({int(state.range(0)), int(state.range(1))}, Mode(state.range(2)), error);
    if (skip_without_window(state, play, error)) return;
    warm_up(play);
    for (auto _ : state) {
        state.PauseTiming();
        play.draw();
        glFinish();
        state.ResumeTiming();
        play.end_of_frame();
        glFinish();
        state.PauseTiming();
        play.present();
        state.ResumeTiming();
    }
    play.report(state);
}
BENCHMARK(BM_CaptureAlone)
    ->ArgsProduct({{540}, {960}, {GpuCopy, ReadEveryFrame}})
    ->ArgsProduct({{1080}, {1920}, {GpuCopy, ReadEveryFrame}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Video stays up between the benchmarks' windows: on X11, shutting it down and starting
    // it again in one process fails ("x11 not available"), whatever order the runs take.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video could not start: %s\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    benchmark::Shutdown();
    return 0;
}
