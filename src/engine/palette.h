#pragma once
#include "engine/math.h"

// The colours of the game's screens and of the name entry drawn over them. They sit in the
// engine, the one library both the scene's screens and the on-screen keyboard build on.
namespace vorla::palette {

inline constexpr engine::Color white{1, 1, 1, 1};
inline constexpr engine::Color ink{0.13f, 0.15f, 0.22f, 1}; // text on light cards
inline constexpr engine::Color faded_ink{0.13f, 0.15f, 0.22f, 0.45f};
inline constexpr engine::Color dim{0, 0, 0, 0.6f}; // over the screen behind a dialog
// The menu's and end card's cards are opaque: the track must not show through the leaderboard.
inline constexpr engine::Color card{1, 1, 1, 1};
// Under white texts that stand on the track, so they read over light tiles too.
inline constexpr engine::Color text_shadow{0.04f, 0.05f, 0.12f, 0.5f};
// The name entry's card lets a little of the dimmed screen through.
inline constexpr engine::Color entry_card{1, 1, 1, 0.96f};

} // namespace vorla::palette
