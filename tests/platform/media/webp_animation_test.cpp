// Clips written as animated WebP decode back to the frames, their size and their timing;
// a clip that cannot be written says why and leaves nothing behind.
#include "clip_frames.h"
#include "platform/media/webp_animation.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vorla {
namespace {

// Mean difference per channel: lossy coding moves single pixels at hard edges a lot.
double mean_difference(const platform::ClipImage& a, const platform::ClipImage& b) {
    // A size mismatch fails the test here but does not end it, so the loop below stops at the
    // shorter buffer and stays in bounds.
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    double total = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        total += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    // Divides by the first image's size. If that is empty, 0 / 0 gives NaN, and a comparison with
    // NaN is false, so the caller's check fails too.
    return total / double(a.rgba.size());
}

TEST(WebpAnimation, AClipDecodesBackWithItsFramesSizeAndTiming) {
    test::ScratchFolder folder;
    const auto frames = test::moving_band(6, 48, 80, 50);
    std::vector<float> progress;
    // An empty string means the clip was written. Nothing below can be judged without the file,
    // hence the fatal check.
    ASSERT_EQ(platform::write_webp_animation(frames, folder / "clip.webp", [&](float p) { progress.push_back(p); }),
              "");
    const auto decoded = platform::read_webp_animation(folder / "clip.webp");
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, 48);
    EXPECT_EQ(decoded.height, 80);
    ASSERT_EQ(decoded.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(decoded.frames[i].milliseconds, 50) << "frame " << i;
        // Lossy, but each frame is the one given, not its neighbour.
        EXPECT_LT(mean_difference(decoded.frames[i], frames[i]), 6) << "frame " << i;
        // The band moves, so a clip shifted by one frame, or repeating a frame, comes close to the
        // previous source frame and fails here.
        if (i > 0) {
            EXPECT_GT(mean_difference(decoded.frames[i], frames[i - 1]), 15) << "frame " << i;
        }
    }
    // One progress call per frame, the last at exactly the whole.
    ASSERT_EQ(progress.size(), frames.size());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_FALSE(std::filesystem::exists(folder / "clip.webp.part"));
}

TEST(WebpAnimation, FailuresSayWhyAndLeaveNoFile) {
    test::ScratchFolder folder;
    { std::ofstream(folder / "file") << "x"; }
    const auto good = test::moving_band(2, 8, 8);
    auto odd = good;
    // Only the width changes: the pixel buffer still has its 8 x 8 size, so this frame disagrees
    // with its own bytes as well as with its neighbour.
    odd[1].width = 4;
    struct Case {
        std::vector<platform::ClipImage> frames;
        std::filesystem::path file;
        const char* message;
    };
    const Case cases[] = {
        {{}, folder / "a.webp", "there is nothing to save"},
        {odd, folder / "b.webp", "the frames are not all whole and of one size"},
        {good, folder / "missing" / "c.webp", "the folder is not there"},
        {good, folder / "file" / "d.webp", "the folder is not there"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::write_webp_animation(c.frames, c.file), c.message) << c.file;
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
    // Counts what is left under any name, so a partial file beside the target is caught as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "only the file made here";
}

TEST(WebpAnimation, ReadingSomethingElseIsAnError) {
    test::ScratchFolder folder;
    { std::ofstream(folder / "not.webp") << "RIFF but not really"; }
    // The text starts with the RIFF tag a real WebP file has, so looking at the first four bytes
    // alone would not refuse it.
    EXPECT_NE(platform::read_webp_animation(folder / "not.webp").error, "");
    EXPECT_NE(platform::read_webp_animation(folder / "absent.webp").error, "");
}

} // namespace
} // namespace vorla
