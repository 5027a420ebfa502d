/*
 * Checks a rendered frame against a stored PNG, or stores the frame as the new golden when the
 * environment asks for it. The frame is written to the output folder before anything is compared,
 * so it is there to look at whatever the result. A comparison then goes from reading the golden,
 * to matching sizes, to counting differing pixels, and ends by holding their share against the
 * budget. The diff picture is built during the count but reaches the disk only on failure.
 */
#include "support/golden.h"

#include <cstdlib>

namespace vorla::test {

bool golden_update_requested() {
    const char* value = std::getenv("VORLA_UPDATE_GOLDEN");
    // Only the exact text "1" counts; an unset variable or a value such as "true" leaves the
    // goldens alone.
    return value && std::string(value) == "1";
}

std::size_t count_differing(const gl::RgbaImage& a, const gl::RgbaImage& b, int tolerance, gl::RgbaImage* diff) {
    if (diff) *diff = {b.size, std::vector<std::uint8_t>(b.pixels.size())};
    std::size_t differing = 0;
    // Stops at the end of the shorter buffer, so pixels that only one image has are not counted;
    // matches() compares the sizes first for that reason.
    for (std::size_t p = 0; p + 3 < a.pixels.size() && p + 3 < b.pixels.size(); p += 4) {
        bool off = false;
        for (int c = 0; c < 4; ++c) off = off || std::abs(int(a.pixels[p + c]) - int(b.pixels[p + c])) > tolerance;
        differing += off ? 1 : 0;
        if (!diff) continue;
        // Halving and adding 128 maps 0..255 to 128..255, so the faded copy stays pale and pure
        // red stands out.
        for (int c = 0; c < 3; ++c)
            diff->pixels[p + c] = std::uint8_t(off ? (c == 0 ? 255 : 0) : 128 + b.pixels[p + c] / 2);
        diff->pixels[p + 3] = 255;
    }
    return differing;
}

::testing::AssertionResult GoldenCheck::matches(const std::string& name, const gl::RgbaImage& frame) const {
    std::error_code ec;
    std::filesystem::create_directories(output_dir, ec);
    const auto made = output_dir / (name + ".png");
    gl::write_png(made, frame.pixels, frame.size);
    const auto golden_file = golden_dir / (name + ".png");
    if (golden_update_requested()) {
        std::filesystem::create_directories(golden_dir, ec);
        if (!gl::write_png(golden_file, frame.pixels, frame.size))
            return ::testing::AssertionFailure() << "could not write golden " << golden_file;
        return ::testing::AssertionSuccess() << "golden " << name << " updated";
    }
    gl::RgbaImage golden;
    std::string error;
    if (!gl::read_png(golden_file, golden, error))
        return ::testing::AssertionFailure() << "no golden for " << name << " (" << error << "); the frame is at "
                                             << made << ", run with VORLA_UPDATE_GOLDEN=1 to adopt it";
    if (golden.size != frame.size)
        return ::testing::AssertionFailure() << name << ": frame is " << frame.size.x << "x" << frame.size.y
                                             << ", golden " << golden.size.x << "x" << golden.size.y;
    gl::RgbaImage diff;
    const std::size_t differing = count_differing(frame, golden, channel_tolerance, &diff);
    // Four bytes make a pixel. The floor of 1 avoids dividing by zero for an empty frame; with the
    // default budget a 1000x1000 frame may have 1000 differing pixels.
    const double share = double(differing) / double(std::max<std::size_t>(frame.pixels.size() / 4, 1));
    if (share <= differing_budget) return ::testing::AssertionSuccess();
    const auto diff_file = output_dir / (name + ".diff.png");
    gl::write_png(diff_file, diff.pixels, diff.size);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels (" << share * 100
                                         << " %) differ by more than " << channel_tolerance << "; see " << made
                                         << " and " << diff_file;
}

} // namespace vorla::test
