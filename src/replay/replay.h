#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::replay {

// One drag that reached the rules: `step` fixed steps after the game's first step (the step
// its pointer-down came before), in quarters of a reference pixel.
struct Drag {
    std::uint32_t step = 0;
    std::int32_t quarters = 0;
    friend bool operator==(const Drag&, const Drag&) = default;
};

// Drags reach the rules in whole quarters of a reference pixel.
inline constexpr float drag_quantum = 0.25f;

// Everything a game needs to be played again, and what it gave when it was played.
struct Replay {
    std::uint32_t rules_version = 0;
    std::uint64_t scene_hash = 0; // identity of the scene's tunables
    std::uint64_t seed = 0;       // the game's own random seed
    std::int32_t start_best = 0;  // the best score when the game started
    std::int32_t score = 0;       // the score it ended with
    std::uint32_t end_step = 0;   // fixed steps from the game's first to the one it ended in
    std::vector<Drag> drags;      // in the order they reached the rules
    friend bool operator==(const Replay&, const Replay&) = default;
};

// A replay that cannot be read; the message says what is wrong, in a line.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The compact binary form (docs/replays.md) and back. decode() checks every byte and
// throws FormatError; it never reads past the text or allocates more than the text holds.
std::string encode(const Replay& replay);
Replay decode(std::string_view bytes);

// Base64, standard alphabet with padding. from_base64 refuses anything else.
std::string to_base64(std::string_view bytes);
std::string from_base64(std::string_view text);

} // namespace vorla::replay
