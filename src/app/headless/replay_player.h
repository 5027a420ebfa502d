#pragma once
#include "replay/replay.h"

#include <cstddef>
#include <cstdint>

namespace vorla::platform {
class SettingsStore;
}
namespace vorla::app {
class Session;
}

namespace vorla::headless {

// Plays a replay's game again in a session of its own: the game's seed, the best score it
// started with and each drag handed to the rules before the fixed step it came before, so
// the game runs as it ran, at any frame rate.
class ReplayPlayer {
public:
    // Readies a fresh store before the session is built on it: the replay's start best, and
    // no first-launch wipe that would clear it.
    static void prepare(platform::SettingsStore& settings, const replay::Replay& replay);

    // Lets the scene run its first frames (one fixed step), then starts the replay's game.
    ReplayPlayer(app::Session& session, replay::Replay replay);

    // Runs `seconds` of game time as one frame, cut where a fixed step begins that drags come
    // before. The frame's end (routines waiting for it) is the caller's.
    void advance(double seconds);
    // Runs to the end of the next fixed step, end of frame included.
    void step();

    // Whether the game has ended; its score then; fixed steps since its first.
    bool ended() const;
    int score() const;
    std::uint64_t steps_played() const;
    const replay::Replay& replay() const { return replay_; }

private:
    void deliver_due();

    app::Session& session_;
    replay::Replay replay_;
    std::uint64_t first_step_ = 0;
    std::size_t next_drag_ = 0;
};

} // namespace vorla::headless
