// What a GPU capture holds: the frame as it was rendered, read back without stalling.
#include "support/gl_rig.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>

namespace vorla::test {
namespace {

using gl::GlCapturedFrame;
using gl::GlScreenCapture;
using gl::Readback;

// Captures are handed out through the platform interface, while texture(), bytes() and
// pixels_ready() are called here on the GL type. A null capture, or a frame of another type, comes
// back as null, so a test that needs one must check it before use.
std::shared_ptr<GlCapturedFrame> as_gl(const std::shared_ptr<platform::CapturedFrame>& frame) {
    return std::dynamic_pointer_cast<GlCapturedFrame>(frame);
}

// Packs each pixel's red, green and blue into one number and counts the distinct ones; alpha is
// left out, so two pixels that differ only there count as one colour. The i + 3 bound skips a
// trailing partial pixel, and an empty image gives 0.
std::size_t colours_in(const std::vector<std::uint8_t>& rgba) {
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        colours.insert(std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return colours.size();
}

struct Context {
    bool gles;
    int samples;
    // GoogleTest prints a parameter through this operator, so a failing case names its context
    // instead of dumping the struct's bytes.
    friend std::ostream& operator<<(std::ostream& out, const Context& c) {
        return out << (c.gles ? "OpenGL ES 3" : "desktop GL") << ", " << c.samples << " samples";
    }
};

class GlCapture : public ::testing::TestWithParam<Context> {
protected:
    void SetUp() override {
        std::string error;
        rig = GlRig::open({108, 192}, error, GetParam().gles, GetParam().samples);
        ASSERT_TRUE(rig) << error;
        // A request for OpenGL ES may end in a desktop context, which would only repeat the
        // desktop case, so the test is skipped. The sample count is checked after that, since a
        // driver giving fewer samples would leave the multisampled cases testing a plain window.
        if (GetParam().gles && !rig->window->gles()) GTEST_SKIP() << "no OpenGL ES context here";
        ASSERT_EQ(rig->window->samples(), GetParam().samples);
    }
    // Four bytes per pixel: 108 x 192 gives 82,944. The tests measure texture and pixel buffer
    // memory in multiples of this.
    std::size_t frame_bytes() const { return std::size_t(rig->size().x) * std::size_t(rig->size().y) * 4; }

    std::unique_ptr<GlRig> rig;
};

TEST_P(GlCapture, HoldsTheRenderedFrameTopRowFirst) {
    GlScreenCapture capture(rig->window_source(), Readback::EveryFrame);
    rig->draw();
    auto frame = as_gl(capture.capture(nullptr));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the copy out of the multisampled window is allowed";
    const auto expected = rig->reference_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), rig->size().x);
    EXPECT_EQ(frame->height(), rig->size().y);
    EXPECT_NE(frame->texture(), 0u);
    // Two blank frames would also compare equal, so the reference must first show more than 20
    // colours.
    ASSERT_GT(colours_in(expected), 20u) << "a frame with something in it";
    EXPECT_EQ(first_difference(frame->wait_pixels(), expected, rig->size().x), "");
}

TEST_P(GlCapture, CapturesAFramebufferOfItsOwnSize) {
    RenderTarget target({64, 80});
    ASSERT_TRUE(target.ok());
    target.bind();
    GLint framebuffer = 0;
    // bind() leaves the target's framebuffer as the draw binding, and the query picks its name up
    // from there. At 64 x 80 it differs from the window's 108 x 192, so a capture that took the
    // window's size would fail the checks below.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    // The size is asked for through a callback that refers to target, so target has to outlive
    // capture, as its earlier declaration ensures.
    GlScreenCapture capture({GLuint(framebuffer), [&] { return target.size(); }});
    rig->renderer->draw(rig->scene, target.size());
    auto frame = as_gl(capture.capture(nullptr));
    const gl::RgbaImage expected = target.read();
    ASSERT_EQ(frame->width(), 64);
    ASSERT_EQ(frame->height(), 80);
    EXPECT_EQ(first_difference(frame->wait_pixels(), expected.pixels, 64), "");
}

// Nothing is read while nobody asks; the first ask starts the read and comes back empty,
// and the pixels are those of the captured frame, whatever was drawn since.
TEST_P(GlCapture, OnRequestTheFirstAskStartsTheReadOfACopy) {
    GlScreenCapture capture(rig->window_source(), Readback::OnRequest);
    rig->draw();
    auto frame = as_gl(capture.capture(nullptr));
    const auto expected = rig->reference_frame();
    EXPECT_EQ(frame->bytes(), frame_bytes()) << "the texture alone";
    EXPECT_EQ(capture.counts().buffers, 0);

    // Painting the window red before the first ask tells the two sources apart: a read from the
    // window would now return red, a read from the captured texture still returns the old frame.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(frame->pixels().empty());
    EXPECT_EQ(frame->bytes(), 2 * frame_bytes()) << "the texture and its pixel buffer";
    // Waits for the queued read to finish. Without it pixels_ready() could still be false and the
    // next pixels() still empty, depending on the GPU's pace.
    glFinish();
    EXPECT_TRUE(frame->pixels_ready());
    EXPECT_EQ(first_difference(frame->pixels(), expected, rig->size().x), "");
}

TEST_P(GlCapture, EveryFrameTheReadIsQueuedBehindTheCopy) {
    GlScreenCapture capture(rig->window_source(), Readback::EveryFrame);
    rig->draw();
    auto frame = as_gl(capture.capture(nullptr));
    const auto expected = rig->reference_frame();
    EXPECT_EQ(frame->bytes(), 2 * frame_bytes());
    // The reference is read before this swap, because the back buffer's contents are undefined
    // after it.
    rig->window->swap();
    glFinish();
    EXPECT_EQ(first_difference(frame->pixels(), expected, rig->size().x), "") << "no wait once the GPU is done";
}

TEST_P(GlCapture, AResizedWindowIsCapturedAtItsNewSize) {
    GlScreenCapture capture(rig->window_source());
    rig->draw();
    auto before = capture.capture(nullptr);
    rig->window->swap();
    SDL_SetWindowSize(rig->window->handle(), 72, 128);
    // Lets SDL process the resize before the size is asked for again; the assertion stops the test
    // if the window system did not grant it.
    SDL_PumpEvents();
    ASSERT_EQ(rig->size(), glm::ivec2(72, 128));

    rig->draw();
    // The old frame is handed back for reuse, but a 108 x 192 texture cannot hold 72 x 128: two
    // textures are made in all and one is left.
    auto after = as_gl(capture.capture(std::move(before)));
    const auto expected = rig->reference_frame();
    EXPECT_EQ(after->width(), 72);
    EXPECT_EQ(after->height(), 128);
    EXPECT_EQ(capture.counts().textures, 1) << "the capture of the old size went";
    EXPECT_EQ(capture.counts().textures_made, 2);
    EXPECT_EQ(first_difference(after->wait_pixels(), expected, 72), "");
}

// The game's window is 4x multisampled; the capture is then also the resolve.
// Halved: each captured pixel is the mean of the 2 x 2 it stands for, from a multisampled
// window (resolved first) as from a plain one.
TEST_P(GlCapture, ScaledToAHeightLimitItHoldsTheFrameAveragedDown) {
    // The last argument caps the height at 96, and the width follows in proportion to 54. Both
    // sides halve exactly, so each captured pixel covers four whole ones.
    GlScreenCapture capture(rig->window_source(), Readback::EveryFrame, rig->size().y / 2);
    EXPECT_EQ(capture.capture_width(), rig->size().x / 2);
    EXPECT_EQ(capture.capture_height(), rig->size().y / 2);
    rig->draw();
    auto frame = as_gl(capture.capture(nullptr));
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto full = rig->reference_frame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), rig->size() / 2);
    const auto pixels = frame->wait_pixels();
    ASSERT_EQ(pixels.size(), full.size() / 4);
    const int w = frame->width(), full_w = rig->size().x;
    int worst = 0;
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int fx, int fy) { return int(full[(std::size_t(fy) * full_w + fx) * 4 + c]); };
                // The + 2 rounds to nearest instead of down: 10, 10, 11 and 11 sum to 42, and 44 /
                // 4 gives 11.
                const int mean =
                    (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4;
                worst = std::max(worst, std::abs(mean - int(pixels[(std::size_t(y) * w + x) * 4 + c])));
            }
    EXPECT_LE(worst, 2) << "off by more than rounding from the frame averaged down";
    EXPECT_GT(colours_in(pixels), 8u) << "a real frame, not a flat one";
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlCapture,
                         ::testing::Values(Context{false, 4}, Context{true, 4}, Context{false, 0}, Context{true, 0}),
                         [](const auto& info) {
                             // GoogleTest needs these names unique and made of letters, digits or
                             // underscores, so each pairs the API with the sampling, as in
                             // DesktopGlMsaa.
                             return std::string(info.param.gles ? "OpenGlEs3" : "DesktopGl") +
                                    (info.param.samples ? "Msaa" : "SingleSampled");
                         });

} // namespace
} // namespace vorla::test
