#pragma once
#include "replay/replay.h"
#include "scene/scene_data.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace vorla::headless {

// A replay file: its binary form, or its base64 text (blanks around it allowed). Throws
// std::runtime_error naming the file and what is wrong.
replay::Replay read_replay_file(const std::filesystem::path& file);
// Writes a replay as its base64 text and a line break.
void write_replay_file(const std::filesystem::path& file, const std::string& replay_base64);

struct ReplayOutcome {
    bool ended = false;
    int score = 0;
    std::string reason; // the fail reason
    int row = 0;
    double seconds = 0;   // of play, from the touch to the game's end
    bool stopped = false; // keep_going said no before the game ended
};

// Asked before each fixed step with the steps played so far; false stops the game there.
using KeepGoing = std::function<bool(std::uint64_t steps_played)>;

// Plays a replay's game on the scene with no services (the rules, the screens and the sound
// calls only) and writes its trace, the same bytes every time, the end card's animation
// included. Throws std::runtime_error when the replay is of another scene or rules version.
ReplayOutcome play_replay(const scene::SceneData& data, const replay::Replay& replay, std::ostream* trace_out,
                          const KeepGoing& keep_going = {});

// Bot games in a session with no services, each game's replay written to `replays` (when
// given) as game-0001.replay, ...: the seeded games that replays are made from.
void play_bot_games(const scene::SceneData& data, std::uint64_t seed, int games, std::ostream* trace_out,
                    const std::filesystem::path& replays);

} // namespace vorla::headless
