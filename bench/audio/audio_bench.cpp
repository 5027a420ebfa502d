// Main-thread cost of the sound calls the game makes every landing and every frame.
#include "support/audio_test_support.h"

#include "backend/headless/recording_audio_device.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "engine/audio.h"
#include "engine/scene.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace vorla::test {
namespace {

// The body both one-shot benchmarks share, so their results differ only by the device. Creating
// the scene and loading the clip stay outside the timed loop. The scene ends here, before the
// caller's device does.
void one_shots(benchmark::State& state, engine::AudioDevice& device) {
    engine::Scene scene;
    auto& effects = scene.create("effects").add<engine::AudioSource>(device);
    const engine::AudioClip pop = device.load("pop_0.wav");
    for (auto _ : state) effects.play_one_shot(pop);
}

void BM_OneShotOnTheMixer(benchmark::State& state) {
    // Chosen before the device is built, since SDL picks its driver when audio is opened.
    use_audio_driver("dummy");
    platform::NullLog log;
    platform::SdlMixerDevice device(committed_sounds(), log);
    one_shots(state, device);
}
BENCHMARK(BM_OneShotOnTheMixer);

// The same calls without the mixer, as a baseline for the benchmark above.
void BM_OneShotRecorded(benchmark::State& state) {
    platform::NullLog log;
    platform::RecordingAudioDevice device(committed_sounds(), log);
    one_shots(state, device);
}
BENCHMARK(BM_OneShotRecorded);

void BM_MusicRestartOnTheMixer(benchmark::State& state) {
    use_audio_driver("dummy");
    platform::NullLog log;
    platform::SdlMixerDevice device(committed_sounds(), log);
    // Declared after the device so that it is destroyed first: its sources were created with that
    // device.
    engine::Scene scene;
    auto& pad = scene.create("pad").add<engine::AudioSource>(device);
    auto& arp = scene.create("arp").add<engine::AudioSource>(device);
    pad.clip = device.load("music_pad.wav");
    arp.clip = device.load("music_arp.wav");
    pad.loop = arp.loop = true;
    // One iteration stops and restarts both sources, so the reported time covers the pair.
    for (auto _ : state) {
        pad.set_enabled(false);
        arp.set_enabled(false);
        pad.set_enabled(true);
        arp.set_enabled(true);
        pad.play();
        arp.play();
    }
}
BENCHMARK(BM_MusicRestartOnTheMixer);

// Decoding every clip, as a scene load does once, with the mixer at the clips' rate and at
// a rate that makes every load resample.
void BM_LoadEveryClip(benchmark::State& state) {
    use_audio_driver("dummy");
    platform::NullLog log;
    const char* files[] = {"pop_0.wav", "pop_1.wav", "pop_2.wav",  "pop_3.wav",     "pop_4.wav",    "fail.wav",
                           "boost.wav", "spike.wav", "resize.wav", "music_pad.wav", "music_arp.wav"};
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh device for each iteration, so no load can profit from an earlier one. The
        // optional lets it be built and destroyed while the clock is paused.
        std::optional<platform::SdlMixerDevice> device;
        platform::SdlMixerDevice::Settings settings;
        settings.frequency = static_cast<int>(state.range(0));
        device.emplace(committed_sounds(), log, settings);
        state.ResumeTiming();
        for (const char* file : files) benchmark::DoNotOptimize(device->load(file));
        state.PauseTiming();
        // Without this reset the destructor would run at the end of the iteration, with the clock
        // running again.
        device.reset();
        state.ResumeTiming();
    }
}
// Each argument arrives as state.range(0) and sets the mixer's frequency; one reported time covers
// all eleven files.
BENCHMARK(BM_LoadEveryClip)->Arg(22050)->Arg(48000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorla::test

BENCHMARK_MAIN();
