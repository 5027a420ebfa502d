// Plays seeded bot games or replays and writes their traces: built natively and as
// WebAssembly, it shows both builds play the same games to the bit.
//   vorla-replaytrace --scene FILE --bots FIRST COUNT DIR   a bot game from each seed FIRST..,
//                                                          its replay kept below DIR
//   vorla-replaytrace --scene FILE --replays DIR            every replay below DIR, by name
#include "app/headless/replay_run.h"
#include "scene/scene_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vorla;

void play_bots(const scene::SceneData& data, std::uint64_t first, int count, const fs::path& dir) {
    for (int i = 0; i < count; ++i) {
        const std::uint64_t seed = first + static_cast<std::uint64_t>(i);
        std::cout << fmt::format("# seed {}\n", seed);
        headless::play_bot_games(data, seed, 1, &std::cout, dir / fmt::format("seed-{:04}", seed));
    }
}

void play_replays(const scene::SceneData& data, const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".replay") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error(dir.string() + ": no replays there");
    for (const fs::path& file : files) {
        std::cout << "# " << fs::relative(file, dir).generic_string() << '\n';
        const auto played = headless::play_replay(data, headless::read_replay_file(file), &std::cout);
        std::cout << fmt::format("# {} with {} points\n", played.reason, played.score);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 6 && args[0] == "--scene" && args[2] == "--bots") {
            play_bots(scene::load_scene(args[1]), std::stoull(args[3]), std::stoi(args[4]), args[5]);
        } else if (args.size() == 4 && args[0] == "--scene" && args[2] == "--replays") {
            play_replays(scene::load_scene(args[1]), args[3]);
        } else {
            std::cerr << "usage: vorla-replaytrace --scene FILE (--bots FIRST COUNT DIR | --replays DIR)\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "vorla-replaytrace: " << e.what() << '\n';
        return 1;
    }
    std::cout.flush();
    return 0;
}
