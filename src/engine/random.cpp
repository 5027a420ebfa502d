#include "engine/random.h"

namespace vorla::engine {

int Random::range_int(int lo, int hi) {
    if (hi <= lo) return lo;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Multiply-shift keeps the result below span without a modulo's bias worth noticing.
    const auto bits = static_cast<std::uint32_t>(engine_() >> 32);
    // In 64 bits: the offset alone can pass INT_MAX when the span does.
    return static_cast<int>(lo + static_cast<std::int64_t>((bits * span) >> 32));
}

float Random::range_float(float lo, float hi) {
    constexpr double top = 4294967295.0; // 2^32 - 1, so both ends can come out
    const auto bits = static_cast<std::uint32_t>(engine_() >> 32);
    const double unit = bits / top;
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit);
}

} // namespace vorla::engine
