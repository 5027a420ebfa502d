#pragma once
#include "synth.h"

namespace vorla::soundgen {

// Both loops share this tempo and length (four bars of C, Am, F, G), so started together
// they stay together, and each ends where it begins.
inline constexpr double music_tempo = 100; // beats a minute
inline constexpr int music_beats = 16;
double music_seconds();

// Slow-swelling chords with a soft bass.
Signal music_pad();
// A plucked arpeggio over a soft kick and shaker.
Signal music_arp();

} // namespace vorla::soundgen
