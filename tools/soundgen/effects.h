#pragma once
#include "synth.h"

namespace vorla::soundgen {

// A short rounded "pop": a sine that drops quickly onto `frequency`, as a landing sounds.
Signal landing_pop(double frequency);
// A clear tone gliding down two octaves: the ball is lost.
Signal fail_tone();
// Noise swept upwards with a rising tone under it.
Signal booster_whoosh();
// A metallic clang over a dull thud.
Signal spike_hit();
// An elastic "boing" that swings up and settles back: the tiles change size.
Signal resize_boing();

} // namespace vorla::soundgen
