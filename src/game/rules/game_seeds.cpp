#include "game/rules/game_seeds.h"

namespace vorla::game {

// SplitMix64: consecutive states give unrelated seeds, so neighbouring sessions' games differ.
std::uint64_t GameSeeds::next() {
    if (given_) {
        const std::uint64_t seed = *given_;
        given_.reset();
        return seed;
    }
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace vorla::game
