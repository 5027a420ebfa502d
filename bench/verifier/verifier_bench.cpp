// What verifying costs: CPU per minute of play and replays a core verifies per second, over
// the replays of seeded bot games on the shipped scene. Each round verifies every replay once
// and, interleaved with it, plays every replay with no verifier around it (the baseline: the
// simulation itself). Medians over the rounds; CPU of the whole process.
//   verifier_bench [GAMES [ROUNDS]]
#include "app/headless/replay_run.h"
#include "replay/replay.h"
#include "scene/scene_file.h"
#include "verifier/replay_verifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vorla;

// Counts CPU time used by all threads of the process, so time spent asleep or waiting is left out.
// Only the difference between two readings means anything here.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes its own copy because sorting reorders it. An even count averages the middle pair: 4, 1, 3,
// 2 sorts to 1, 2, 3, 4 and gives 2.5. Needs at least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One recorded game in the two forms the passes need: the encoded text for the verifier, the
// parsed replay for the baseline.
struct Game {
    std::string base64;
    replay::Replay replay;
};

// Plays one game for each seed from 1 to the count. Every turn reads the same file name, so a game
// must be read back before the next seed is played.
std::vector<Game> bot_games(const scene::SceneData& data, int games) {
    // The random suffix keeps benches running at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / fmt::format("vorla-verifier-bench-{}", std::random_device{}());
    std::vector<Game> out;
    for (int seed = 1; seed <= games; ++seed) {
        headless::play_bot_games(data, static_cast<std::uint64_t>(seed), 1, nullptr, dir);
        const auto file = dir / "game-0001.replay";
        std::ifstream in(file);
        // Extraction stops at whitespace, so a line end after the text does not get into it.
        Game g;
        in >> g.base64;
        g.replay = headless::read_replay_file(file);
        out.push_back(std::move(g));
    }
    std::filesystem::remove_all(dir);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::stoi(argv[1]) : 40;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
    const auto scene_file = std::filesystem::path(VORLA_SOURCE_ASSETS) / "scene.json";
    const scene::SceneData data = scene::load_scene(scene_file);
    const std::vector<Game> played = bot_games(data, games);
    double play_seconds = 0;
    // A step is 0.02 s of play: 3000 steps make one minute.
    for (const Game& g : played) play_seconds += g.replay.end_step * 0.02;

    // Built before the clock is first read, so setting it up is not part of the measured cost.
    const verifier::ReplayVerifier verifier(scene_file);
    const verifier::Limits limits{60 * 60, std::chrono::minutes(1)};
    std::vector<double> verify_cpu, plain_cpu;
    for (int r = 0; r < rounds; ++r) {
        double start = process_cpu_seconds();
        for (const Game& g : played) {
            const auto v = verifier.verify(g.base64, g.replay.score, g.replay.start_best, limits);
            // One refusal ends the run, as its time would not stand for a full verification.
            if (v.status != verifier::Verdict::Status::verified) {
                std::cerr << "a bot game's replay did not verify: " << v.reason << '\n';
                return 1;
            }
        }
        verify_cpu.push_back(process_cpu_seconds() - start);
        start = process_cpu_seconds();
        for (const Game& g : played) headless::play_replay(data, g.replay, nullptr);
        plain_cpu.push_back(process_cpu_seconds() - start);
    }
    // Each median is CPU seconds for one pass over all the games: 2 s for 40 games gives 20
    // replays per second, 50 ms each.
    const double cpu = median(verify_cpu), baseline = median(plain_cpu);
    const double minutes = play_seconds / 60;
    std::cout << fmt::format("{} replays of bot games, {:.1f} minutes of play ({:.1f} s a game), {} rounds\n", games,
                             minutes, play_seconds / games, rounds);
    std::cout << fmt::format("verify: {:.1f} ms of CPU per minute of play; {:.0f} replays a core verifies per second "
                             "({:.2f} ms each)\n",
                             cpu * 1000 / minutes, games / cpu, cpu * 1000 / games);
    std::cout << fmt::format("baseline, the same replays played with no verifier: {:.1f} ms per minute of play; "
                             "verify / baseline {:.3f}\n",
                             baseline * 1000 / minutes, cpu / baseline);
    return 0;
}
