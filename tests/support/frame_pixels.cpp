/*
 * Picks single pixels out of RGBA frames, compares them with engine colours, and puts into words
 * where two frames first differ.
 */
#include "support/frame_pixels.h"

#include <algorithm>
#include <cmath>

namespace vorla::test {

bool Pixel::near(engine::Color c, int tolerance) const {
    auto close = [tolerance](int have, float want) {
        // A wanted 0.5 rounds to 128, so tolerance 6 accepts 122 to 134. Alpha is not compared.
        return std::abs(have - int(std::lround(want * 255))) <= tolerance;
    };
    return close(r, c.r) && close(g, c.g) && close(b, c.b);
}

Pixel pixel_at(const gl::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.size.x + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin());
    if (ia == a.end()) return "";
    // With width 10, byte 46 is pixel 11, reported as (1, 1) channel 2.
    const auto pixel = std::size_t(ia - a.begin()) / 4;
    return "pixel (" + std::to_string(pixel % std::size_t(width)) + ", " + std::to_string(pixel / std::size_t(width)) +
           ") channel " + std::to_string((ia - a.begin()) % 4) + ": " + std::to_string(*ia) + " against " +
           std::to_string(*ib);
}

} // namespace vorla::test
