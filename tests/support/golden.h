#pragma once
#include "backend/gl/png_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorla::test {

// Checks rendered frames against golden PNGs. Every frame checked is also written to the
// output folder as <name>.png (and <name>.diff.png, differing pixels in red, when it fails)
// for a person to look at. With VORLA_UPDATE_GOLDEN=1 in the environment the frame becomes
// the new golden and the check passes.
struct GoldenCheck {
    std::filesystem::path golden_dir;
    std::filesystem::path output_dir;
    // A pixel differs when any channel is further off than this (0..255).
    int channel_tolerance = 4;
    // The share of pixels that may differ before the frame fails.
    double differing_budget = 0.001;

    ::testing::AssertionResult matches(const std::string& name, const gl::RgbaImage& frame) const;
};

bool golden_update_requested();

// Pixels of `a` and `b` (same size) with some channel further apart than `tolerance`,
// marked in `diff` (red on a faded copy of `b`) when it is not null.
std::size_t count_differing(const gl::RgbaImage& a, const gl::RgbaImage& b, int tolerance,
                            gl::RgbaImage* diff = nullptr);

} // namespace vorla::test
