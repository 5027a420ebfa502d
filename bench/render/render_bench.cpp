// CPU time of Renderer::draw for a frame in play, in offscreen windows of the phone's two
// usual sizes, and the time from starting a process to its first presented frame.
//   SDL_VIDEODRIVER=offscreen build/bench/render/vorla_render_bench
#include "backend/gl/frame_contents.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "bench_scene.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

using namespace vorla;

std::unique_ptr<sdl::Window> open_window(benchmark::State& state) {
    sdl::WindowOptions options;
    options.width = int(state.range(0));
    options.height = int(state.range(1));
    options.vsync = false;
    options.max_fps = 0;
    if (state.range(2) >= 0) options.samples = int(state.range(2));
    std::string error;
    auto window = sdl::Window::open(options, error);
    if (!window) state.SkipWithError(error.c_str());
    return window;
}

// The renderer's own CPU work: walking the scene, building instance data, issuing GL
// calls. The GPU's work (llvmpipe rasterising here) is kept out by finishing each frame
// with the clock stopped.
void BM_RendererDraw(benchmark::State& state) {
    auto window = open_window(state);
    if (!window) return;
    gl::Renderer renderer(VORLA_ASSETS_DIR);
    engine::Scene scene;
    bench::build_play_scene(scene);
    const glm::ivec2 size = window->drawable_size();
    for (int i = 0; i < 3; ++i) renderer.draw(scene, size); // text and sprites cached
    glFinish();
    for (auto _ : state) {
        renderer.draw(scene, size);
        state.PauseTiming();
        window->swap();
        glFinish();
        state.ResumeTiming();
    }
    const gl::RenderStats& stats = renderer.stats();
    state.counters["instances"] = double(stats.mesh_instances);
    state.counters["culled"] = double(stats.mesh_culled + stats.mesh_fogged);
    state.counters["mesh_calls"] = stats.mesh_draw_calls;
    state.counters["widget_calls"] = stats.widget_draw_calls;
    state.counters["draw_calls"] = stats.draw_calls();
    state.counters["programs"] = stats.program_changes;
    state.counters["textures"] = stats.texture_binds;
}
// Arguments: width, height, multisampling (-1: the window's default, 4x).
BENCHMARK(BM_RendererDraw)->Args({540, 960, -1})->Args({1080, 1920, -1})->Unit(benchmark::kMillisecond);

// The part of draw() that is our own code on any driver: walking the scene and sorting what
// it holds into instance lists and widget lists.
void BM_GatherFrame(benchmark::State& state) {
    engine::Scene scene;
    bench::build_play_scene(scene);
    gl::FrameContents frame;
    for (auto _ : state) {
        frame.gather(scene);
        frame.sort_blended({0, 10, -16});
        benchmark::DoNotOptimize(frame.mesh_count());
    }
}
BENCHMARK(BM_GatherFrame)->Unit(benchmark::kMicrosecond);

// The whole frame including the rasteriser, as the offscreen backend delivers it.
void BM_FrameFinished(benchmark::State& state) {
    auto window = open_window(state);
    if (!window) return;
    gl::Renderer renderer(VORLA_ASSETS_DIR);
    engine::Scene scene;
    bench::build_play_scene(scene);
    const glm::ivec2 size = window->drawable_size();
    renderer.draw(scene, size);
    glFinish();
    for (auto _ : state) {
        renderer.draw(scene, size);
        window->swap();
        glFinish();
    }
}
BENCHMARK(BM_FrameFinished)
    ->Args({540, 960, -1})
    ->Args({1080, 1920, -1})
    ->Args({1080, 1920, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A fresh process from spawn to the byte it writes once its first frame is presented.
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) return state.SkipWithError("no pipe");
        std::string fd = std::to_string(fds[1]);
        char* args[] = {const_cast<char*>(VORLA_FIRST_FRAME), fd.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, VORLA_FIRST_FRAME, nullptr, nullptr, args, environ) != 0) {
            close(fds[0]);
            close(fds[1]);
            return state.SkipWithError("could not start the probe");
        }
        close(fds[1]);
        char byte = 0;
        const bool signalled = read(fds[0], &byte, 1) == 1;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!signalled) return state.SkipWithError("the probe presented no frame");
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
