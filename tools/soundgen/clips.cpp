#include "clips.h"

#include "effects.h"
#include "music.h"

namespace vorla::soundgen {

std::vector<ClipRecipe> catalogue() {
    // The landing pops climb a pentatonic scale (C5 D5 E5 G5 A5), so any two sound well
    // one after the other.
    const double pop_notes[] = {523.25, 587.33, 659.26, 783.99, 880.00};
    std::vector<ClipRecipe> clips;
    for (int i = 0; i < 5; ++i) {
        const double hz = pop_notes[i];
        clips.push_back({"pop_" + std::to_string(i) + ".wav", i,
                         "landing pop, step " + std::to_string(i) + " of the rising range",
                         [hz] { return landing_pop(hz); }});
    }
    clips.push_back({"fail.wav", 5, "fail: the ball fell or the boost ran out", fail_tone});
    clips.push_back({"boost.wav", 6, "booster landing whoosh", booster_whoosh});
    clips.push_back({"spike.wav", 7, "spike hit", spike_hit});
    clips.push_back({"resize.wav", 8, "tiles change size", resize_boing});
    clips.push_back({"music_pad.wav", -1, "music loop: calm pad (plays with music_arp.wav)", music_pad});
    clips.push_back({"music_arp.wav", -1, "music loop: soft arpeggio and beat (plays with music_pad.wav)", music_arp});
    return clips;
}

} // namespace vorla::soundgen
