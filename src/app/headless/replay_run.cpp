/*
 * Reads and writes replay files, plays one replay to its outcome, and has the bot play games whose
 * replays are saved. Both ways of playing build a session on in-memory settings and a silent log,
 * and learn of a game's end from the trace's gameend event. A replay is driven step by step
 * through ReplayPlayer, while bot games are left to Runner. The trace and settings are declared
 * before the session that uses them, so they outlive it.
 */
#include "app/headless/replay_run.h"

#include "app/headless/replay_player.h"
#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/jsonl_trace.h"
#include "game/rules/manager.h"
#include "game/rules/rules_version.h"
#include "platform/core/log.h"
#include "platform/core/settings_store.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorla::headless {

namespace {
// After its end a game's fate and end card play on until the restart menu, for the trace.
constexpr double end_animation_limit = 10;
} // namespace

replay::Replay read_replay_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("{}: cannot read the replay", file.string()));
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    try {
        // Tests the start of the file only: bytes that begin with the mark go to decode as they
        // are, and the rest is taken as base64 text.
        if (bytes.rfind("VRPL", 0) != 0) {
            const auto first = bytes.find_first_not_of(" \t\r\n");
            const auto last = bytes.find_last_not_of(" \t\r\n");
            // For two blanks, "abcd" and a line break, first is 2 and last is 5, so four
            // characters are kept. A blank file gives npos, which substr would answer with
            // std::out_of_range, and the catch below does not take that.
            bytes = replay::from_base64(first == std::string::npos ? "" : bytes.substr(first, last - first + 1));
        }
        return replay::decode(bytes);
    } catch (const replay::FormatError& e) {
        throw std::runtime_error(fmt::format("{}: {}", file.string(), e.what()));
    }
}

void write_replay_file(const std::filesystem::path& file, const std::string& replay_base64) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << replay_base64 << '\n';
    if (!out) throw std::runtime_error(fmt::format("{}: cannot write the replay", file.string()));
}

ReplayOutcome play_replay(const scene::SceneData& data, const replay::Replay& replay, std::ostream* trace_out,
                          const KeepGoing& keep_going) {
    if (replay.rules_version != game::rules_version)
        throw std::runtime_error(fmt::format("a replay of rules version {}; this build plays version {}",
                                             replay.rules_version, game::rules_version));
    if (replay.scene_hash != data.tunables_hash)
        throw std::runtime_error(
            fmt::format("a replay of scene {:016x}; this scene is {:016x}", replay.scene_hash, data.tunables_hash));
    platform::NullLog log;
    auto settings = platform::open_memory_settings(log);
    ReplayPlayer::prepare(*settings, replay);
    JsonlTrace trace(trace_out, nullptr);
    ReplayOutcome outcome;
    // The reason and row come only through this event, so they keep their defaults when the game
    // does not end.
    trace.listen_events([&](const platform::TraceEvent& event) {
        if (event.name() != "gameend") return;
        outcome.reason = event.text("reason");
        outcome.row = static_cast<int>(event.integer("row"));
    });
    app::Session session(data, *settings, log, trace, replay.seed);
    trace.set_clock([&session] { return session.scene().time(); });
    ReplayPlayer player(session, replay);
    // Taken after the player's constructor has run its opening frame, so that frame is not counted
    // in the outcome's seconds.
    const double started = session.scene().time();
    // Passing end_step without an end leaves both ended and stopped false, which tells this case
    // from a stop by keep_going.
    while (!player.ended() && player.steps_played() <= replay.end_step) {
        if (keep_going && !keep_going(player.steps_played())) {
            outcome.stopped = true;
            break;
        }
        player.step();
    }
    // The score and seconds are taken before the end animation, whose extra steps would lengthen
    // the time.
    outcome.ended = player.ended();
    outcome.score = player.score();
    outcome.seconds = session.scene().time() - started;
    if (!trace_out) return outcome;
    const double until = session.scene().time() + end_animation_limit;
    while (outcome.ended && session.built().manager->gameactive && session.scene().time() < until) player.step();
    return outcome;
}

void play_bot_games(const scene::SceneData& data, std::uint64_t seed, int games, std::ostream* trace_out,
                    const std::filesystem::path& replays) {
    if (!replays.empty()) std::filesystem::create_directories(replays);
    platform::NullLog log;
    auto settings = platform::open_memory_settings(log);
    JsonlTrace trace(trace_out, nullptr);
    int played = 0;
    app::Session session(data, *settings, log, trace, seed);
    trace.set_clock([&session] { return session.scene().time(); });
    trace.listen_events([&](const platform::TraceEvent& event) {
        if (event.name() != "gameend" || replays.empty()) return;
        // The number grows only when a file is written: the twelfth game gives game-0012.replay.
        write_replay_file(replays / fmt::format("game-{:04}.replay", ++played), session.built().manager->gamereplay);
    });
    RunOptions run;
    run.autopilot = true;
    // Runner takes 0 or less as no limit, and with the autopilot on the run then ends only when
    // the scene is asked to quit.
    run.games = games;
    Runner runner(session, trace, std::move(run), seed);
    runner.run();
}

} // namespace vorla::headless
