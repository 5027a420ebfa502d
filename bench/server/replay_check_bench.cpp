// What checking replays costs the server: CPU milliseconds per minute of play, and replays
// one core checks a second, over seeded bot games on the scene given.
//
//     replay_check_bench SCENE_JSON [GAMES] [ROUNDS]
#include "app/headless/replay_run.h"
#include "engine/scene.h"
#include "replay/replay.h"
#include "scene/scene_file.h"
#include "verifier/replay_verifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vorla;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Game {
    std::string base64;
    replay::Replay replay;
};

std::vector<Game> bot_games(const scene::SceneData& scene, int games) {
    const auto dir =
        std::filesystem::temp_directory_path() / fmt::format("vorla-replay-bench-{}", std::random_device{}());
    std::filesystem::create_directories(dir);
    headless::play_bot_games(scene, 1, games, nullptr, dir);
    std::vector<Game> out;
    for (int i = 1; i <= games; ++i) {
        const auto file = dir / fmt::format("game-{:04}.replay", i);
        Game game;
        std::ifstream(file) >> game.base64;
        game.replay = headless::read_replay_file(file);
        out.push_back(std::move(game));
    }
    std::filesystem::remove_all(dir);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: replay_check_bench SCENE_JSON [GAMES] [ROUNDS]\n", stderr);
        return 2;
    }
    const int games = argc > 2 ? std::atoi(argv[2]) : 20;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const auto scene = scene::load_scene(argv[1]);
    const auto played = bot_games(scene, games);
    double play_minutes = 0;
    for (const auto& g : played) play_minutes += g.replay.end_step * engine::SceneSettings{}.fixed_step / 60.0;

    verifier::ReplayVerifier verifier(scene);
    const verifier::Limits limits{3600, std::chrono::minutes(10)};
    std::vector<double> per_minute, per_second;
    for (int round = 0; round < rounds; ++round) {
        const double start = thread_cpu_ms();
        for (const auto& g : played) {
            const auto verdict = verifier.verify(g.base64, g.replay.score, g.replay.start_best, limits);
            if (verdict.status != verifier::Verdict::Status::verified) {
                std::fprintf(stderr, "a bot game did not verify: %s\n", verdict.reason.c_str());
                return 1;
            }
        }
        const double cpu = thread_cpu_ms() - start;
        per_minute.push_back(cpu / play_minutes);
        per_second.push_back(played.size() / (cpu / 1e3));
    }
    fmt::print("{} bot games, {:.1f} min of play ({:.0f} s a game), {} rounds\n", played.size(), play_minutes,
               play_minutes * 60 / played.size(), rounds);
    fmt::print("replay checks: {:.1f} CPU ms per minute of play; {:.0f} replays a core checks a second (medians)\n",
               median(per_minute), median(per_second));
    return 0;
}
