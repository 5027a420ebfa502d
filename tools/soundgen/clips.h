#pragma once
#include "synth.h"

#include <functional>
#include <string>
#include <vector>

namespace vorla::soundgen {

// One file the game ships, and how to make it.
struct ClipRecipe {
    std::string file;
    int sound_number; // position in the sound list, or -1 for a music loop
    std::string use;
    std::function<Signal()> make;
};

// Every clip, sound numbers first in order, then the music loops.
std::vector<ClipRecipe> catalogue();

} // namespace vorla::soundgen
