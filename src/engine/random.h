#pragma once
#include <cstdint>
#include <random>

namespace vorla::engine {

// The one generator the game draws from. The mapping from raw bits to ranges is our own,
// not the standard distributions', so a seed gives the same game on every standard library.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void seed(std::uint64_t value) { engine_.seed(value); }

    // Whole number from lo (included) to hi (excluded); hi <= lo gives lo.
    int range_int(int lo, int hi);
    // Real number from lo to hi, both included.
    float range_float(float lo, float hi);

private:
    std::mt19937_64 engine_;
};

} // namespace vorla::engine
