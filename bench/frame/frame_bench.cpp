// The CPU time of one frame in play, split into the game's logic (Scene::frame and
// Scene::end_of_frame) and rendering (Renderer::draw), for the game's own scene drawn by
// the real renderer into offscreen windows of the phone's two usual sizes.
//   build/bench/frame/vorla_frame_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Each iteration is one frame in play; frames of the countdown, the end card and the menu
// run too (the autopilot plays game after game) but are not counted. The time shown is
// the thread's CPU time of logic plus draw; the counters split it.
#include "play_loop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace vorla;

// Frames to settle first: the track built, texts and sprites cached.
constexpr int warm_up_frames = 180;

void play(benchmark::State& state, glm::ivec2 size, bool drawn) {
    std::string error;
    auto loop = bench::PlayLoop::open(size, 11, error);
    if (!loop) return state.SkipWithError(error.c_str());
    for (int i = 0; i < warm_up_frames; ++i) loop->frame(drawn);

    double logic = 0, draw = 0;
    std::int64_t skipped = 0;
    for (auto _ : state) {
        bench::FrameSplit split = loop->frame(drawn);
        for (; !split.in_play; ++skipped) split = loop->frame(drawn);
        logic += split.logic;
        draw += split.draw;
        state.SetIterationTime(split.logic + split.draw);
    }
    using benchmark::Counter;
    state.counters["logic_ms"] = Counter(logic * 1e3, Counter::kAvgIterations);
    if (drawn) state.counters["draw_ms"] = Counter(draw * 1e3, Counter::kAvgIterations);
    state.counters["skipped"] = double(skipped);
    state.counters["games"] = loop->games();
    if (drawn) state.counters["instances"] = double(loop->renderer().stats().mesh_instances);
}

void BM_PlayFrame(benchmark::State& state) { play(state, {int(state.range(0)), int(state.range(1))}, true); }
// 600 frames in play: 10 s at 60 fps, from 3 s into the first game (the autopilot seldom
// loses that early; "games" counts the games that ended meanwhile).
BENCHMARK(BM_PlayFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->ArgNames({"w", "h"})
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The same frames with nothing drawn: the logic alone, its data warm in the caches, as on
// a device whose GPU does the drawing. llvmpipe's drawing on this thread evicts it.
void BM_PlayFrameUndrawn(benchmark::State& state) { play(state, {540, 960}, false); }
BENCHMARK(BM_PlayFrameUndrawn)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
