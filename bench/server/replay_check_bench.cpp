// What checking replays costs the server: CPU milliseconds per minute of play, and replays
// one core checks a second, over seeded bot games on the scene given. Then the top-40 read's
// latency from one client over loopback, alone and while FLOODERS clients send saves of the
// longest of those games as fast as they are answered, in interleaved rounds.
//
//     replay_check_bench SCENE_JSON [GAMES] [ROUNDS] [FLOODERS]
#include "app/headless/replay_run.h"
#include "engine/scene.h"
#include "platform/core/log.h"
#include "platform/database/push_id.h"
#include "replay/replay.h"
#include "scene/scene_file.h"
#include "server/leaderboard_server.h"
#include "verifier/replay_verifier.h"

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vorla;

// Measures the CPU time of verifying replays on its own, then how much a flood of saves with
// replays slows a server's top-40 read. main has bots play seeded games, reads them back and
// verifies the whole set in each round, timed by this thread's CPU clock. The longest game then
// goes to flood_rounds, which starts a server in this process and alternates quiet and flooded
// calls of reads_during. A game that fails to verify ends the program before the server part.
// Reported figures are medians over the rounds.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sorts its own copy, so the caller's order stays. `values` must not be empty; for an even count
// the upper middle value is taken, so {1, 2, 3, 4} gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One game in two forms: the text that is verified and sent to the server, and the parsed replay,
// which supplies the score and length that go with it.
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
    // The files are numbered from 1 and padded to four digits, as in game-0001.replay.
    for (int i = 1; i <= games; ++i) {
        const auto file = dir / fmt::format("game-{:04}.replay", i);
        Game game;
        // Reading with >> stops at white space, so a newline at the end of the file does not get
        // into the text sent to the server.
        std::ifstream(file) >> game.base64;
        game.replay = headless::read_replay_file(file);
        out.push_back(std::move(game));
    }
    std::filesystem::remove_all(dir);
    return out;
}

// Read latencies in ms for `seconds`, with `flooders` clients saving `game` meanwhile, each
// save a new record of a new install so that every one is played. Counts the checked saves.
std::vector<double> reads_during(int port, const Game& game, int flooders, double seconds, int& checked) {
    std::atomic<bool> done{false};
    std::atomic<int> saved{0};
    std::vector<std::thread> flood;
    for (int f = 0; f < flooders; ++f)
        flood.emplace_back([&, f] {
            platform::database::PushIdGenerator ids;
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(std::chrono::seconds(30));
            // `done` is looked at between saves, so a save already under way is completed and the
            // join below waits for it.
            for (int n = 0; !done; ++n) {
                const std::string id = ids.next();
                // The score sent is the negated score of the replay itself, so the two agree when
                // the server checks the save.
                nlohmann::json body = {{id + "/Score", -game.replay.score}, {id + "/Replay", game.base64}};
                // 48 digits from a random number, the thread's number and the save's number. The
                // last two keep tokens apart within one call, the random part between calls, which
                // start counting from 0 again.
                const auto token = fmt::format("{:032d}{:08d}{:08d}", std::random_device{}(), f, n);
                auto r = c.Patch("/Vorla/Users.json", {{"X-Vorla-Token", token}}, body.dump(), "application/json");
                if (r && r->status == 200) ++saved;
            }
        });
    httplib::Client reader("127.0.0.1", port);
    std::vector<double> latencies;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const auto start = std::chrono::steady_clock::now();
        auto r = reader.Get("/Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40");
        // A failed read stops the bench, as its time would not be that of a real answer.
        if (!r || r->status != 200) throw std::runtime_error("a read failed");
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Must come before the joins, since the flooders loop until they see it. `saved` is read after
    // them, so that it includes the last saves to finish.
    done = true;
    for (auto& t : flood) t.join();
    checked = saved;
    return latencies;
}

// `p` is a fraction from 0 to 1 and the index is rounded down: 200 values at 0.99 give index 197.
// The vector must not be empty.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

void flood_rounds(const std::filesystem::path& scene_file, const Game& game, int rounds, int flooders) {
    const auto dir =
        std::filesystem::temp_directory_path() / fmt::format("vorla-flood-bench-{}", std::random_device{}());
    std::filesystem::create_directories(dir);
    platform::NullLog log;
    server::ServerOptions options;
    options.address_requests_per_second = 0;
    options.token_writes_per_minute = 0;
    options.address_new_records_per_minute = 0;
    // The server gets the scene file the bots played on; a replay only leads to the same result on
    // the scene it was recorded with.
    options.replay_checks = server::ReplayCheckOptions{.scene = scene_file};
    {
        // The inner block ends the server's life before the directory with its database is
        // removed.
        server::LeaderboardServer server(dir / "board.db", log, options);
        // Port 0 lets the system choose a free port, and start returns the one chosen.
        const int port = server.start("127.0.0.1", 0);
        std::vector<double> alone_p50, alone_p99, flood_p50, flood_p99, checks;
        // Quiet and flooded reads take turns in each round, so a slow drift of the machine or the
        // growing board affects both alike.
        for (int round = 0; round < rounds; ++round) {
            int checked = 0;
            auto alone = reads_during(port, game, 0, 2, checked);
            auto flooded = reads_during(port, game, flooders, 2, checked);
            alone_p50.push_back(percentile(alone, 0.5));
            alone_p99.push_back(percentile(alone, 0.99));
            flood_p50.push_back(percentile(flooded, 0.5));
            flood_p99.push_back(percentile(flooded, 0.99));
            // Each call lasts 2 seconds, so 50 checked saves become 25 a second.
            checks.push_back(checked / 2.0);
        }
        fmt::print("top-40 read alone: p50 {:.3f} ms, p99 {:.3f} ms; with {} clients flooding saves of a {:.0f} s game "
                   "({:.0f} checked a second): p50 {:.3f} ms, p99 {:.3f} ms (medians of {} rounds)\n",
                   median(alone_p50), median(alone_p99), flooders, game.replay.end_step * 0.02, median(checks),
                   median(flood_p50), median(flood_p99), rounds);
    }
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: replay_check_bench SCENE_JSON [GAMES] [ROUNDS] [FLOODERS]\n", stderr);
        return 2;
    }
    // At least one game and one round are needed: the longest game and the medians are taken from
    // lists that must not be empty.
    const int games = argc > 2 ? std::atoi(argv[2]) : 20;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const int flooders = argc > 4 ? std::atoi(argv[4]) : 16;
    const auto scene = scene::load_scene(argv[1]);
    const auto played = bot_games(scene, games);
    double play_minutes = 0;
    for (const auto& g : played) play_minutes += g.replay.end_step * engine::SceneSettings{}.fixed_step / 60.0;

    // Built once outside the timed rounds, so its construction is not part of the measured cost.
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
    // Compares by simulation steps. The result points into `played`, which must outlive its use
    // below.
    const auto longest = std::max_element(played.begin(), played.end(), [](const Game& a, const Game& b) {
        return a.replay.end_step < b.replay.end_step;
    });
    flood_rounds(argv[1], *longest, rounds, flooders);
    return 0;
}
