// What a load costs its worker thread: reading and decoding the house advert.
#include "platform/adverts/creative_file.h"

#include <benchmark/benchmark.h>

namespace {

void read_the_house_advert(benchmark::State& state) {
    for (auto _ : state) {
        auto read = vorla::platform::read_creative(VORLA_ADVERTS_DIR "/house.png");
        if (!read.creative) state.SkipWithError(read.error.c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(read_the_house_advert)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
