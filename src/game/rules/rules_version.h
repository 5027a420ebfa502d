#pragma once
#include <cstdint>

namespace vorla::game {

// The version of the rules a replay was played under. Raise it with any change that can make
// the same seed and input play another game (the rules, the engine's stepping, its maths):
// replays of another version are refused rather than replayed wrongly.
inline constexpr std::uint32_t rules_version = 2;

} // namespace vorla::game
