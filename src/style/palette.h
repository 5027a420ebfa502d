#pragma once
#include "engine/math.h"

// The colours of the game's screens and of the name entry drawn over them.
namespace vorla::palette {

inline constexpr engine::Color white{1, 1, 1, 1};
inline constexpr engine::Color ink{0.13f, 0.15f, 0.22f, 1};     // text on light cards
inline constexpr engine::Color faded_ink{0.13f, 0.15f, 0.22f, 0.45f};
inline constexpr engine::Color dim{0, 0, 0, 0.6f};              // over the screen behind a dialog
inline constexpr engine::Color card{1, 1, 1, 0.92f};            // the menu's and end card's cards
// The name entry's card is a little more opaque: it sits on the dimmed screen.
inline constexpr engine::Color entry_card{1, 1, 1, 0.96f};

} // namespace vorla::palette
