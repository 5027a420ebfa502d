#pragma once
// Reading and comparing the pixels of frames read back from the GPU.
#include "backend/gl/png_io.h"
#include "engine/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::test {

// An RGBA pixel of an image, top-left origin.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    bool near(engine::Color c, int tolerance = 6) const;
};
Pixel pixel_at(const gl::RgbaImage& image, int x, int y);

// The first pixel where two RGBA frames differ, as text ("" when they are the same).
std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width);

} // namespace vorla::test
