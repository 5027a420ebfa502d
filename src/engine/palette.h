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
// The name entry's card is opaque: nothing behind shows through the field.
inline constexpr engine::Color entry_card{1, 1, 1, 1};
// Secondary text on a white card, at 4.5:1 ("NO SCORES YET").
inline constexpr engine::Color quiet_ink{0.36f, 0.38f, 0.45f, 1};
// Over the track behind the menus: dark enough that white text reads at 4.5:1 over any tile.
inline constexpr engine::Color scrim{0.06f, 0.07f, 0.15f, 0.62f};
// The backing of white texts and pills that stand on the track (the tutorial hint, the
// clip button, the key hints of the name entry).
inline constexpr engine::Color hint_card{0.06f, 0.07f, 0.15f, 0.72f};
// Behind the "turn it upright" card, which hides the game whole.
inline constexpr engine::Color cover{0.09f, 0.1f, 0.2f, 1};
// The boost meter: an opaque track, a gold fill that turns to a warning red as boost runs low.
inline constexpr engine::Color meter_track{0.12f, 0.13f, 0.24f, 1};
inline constexpr engine::Color meter_fill{1, 0.85f, 0.3f, 1};
inline constexpr engine::Color meter_warning{0.95f, 0.2f, 0.25f, 1};

} // namespace vorla::palette
