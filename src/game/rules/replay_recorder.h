#pragma once
#include "replay/replay.h"

#include <cstdint>
#include <string>

namespace vorla::game {

// Keeps what a game's replay needs while the game runs: its seed, the best score it started
// with, the scene's identity and each drag that reached the rules, at its fixed step.
class replay_recorder {
public:
    // `first_step` is the fixed step the game's first moment belongs to.
    void begin(std::uint64_t seed, int start_best, std::uint64_t scene_hash, std::uint64_t first_step);
    void drag(int quarters, std::uint64_t step);
    // The game's end, in `step`: its replay, as base64 text. Empty when no game was recorded.
    std::string end(int score, std::uint64_t step);

private:
    std::uint32_t since_start(std::uint64_t step) const;

    replay::Replay replay_;
    std::uint64_t first_step_ = 0;
    bool on_ = false;
};

} // namespace vorla::game
