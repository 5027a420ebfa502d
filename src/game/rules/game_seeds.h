#pragma once
#include <cstdint>
#include <optional>

namespace vorla::game {

// Where each game's own random seed comes from. A game draws its seed when it starts, so it
// depends on no game before it in the session; a replay gives the seed its game had.
class GameSeeds {
public:
    explicit GameSeeds(std::uint64_t session_seed = 1) : state_(session_seed) {}

    // The seed of the game that starts now.
    std::uint64_t next();
    // The next game plays with this seed, once (a replay).
    void give(std::uint64_t seed) { given_ = seed; }

private:
    std::uint64_t state_;
    std::optional<std::uint64_t> given_;
};

} // namespace vorla::game
