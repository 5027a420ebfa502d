// The frame drawn into the screen buffer of our own reaches the window unchanged, and the
// capture taken from that buffer is exactly what the window then shows.
#include "backend/gl/screen_buffer.h"
#include "backend/sdl/advert_overlay.h"
#include "support/gl_rig.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace vorla::test {
namespace {

using gl::GlCapturedFrame;
using gl::GlScreenCapture;
using gl::ScreenBuffer;

std::size_t colours_in(const std::vector<std::uint8_t>& rgba) {
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        colours.insert(std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return colours.size();
}

int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

std::shared_ptr<const platform::AdvertCreative> creative() {
    auto c = std::make_shared<platform::AdvertCreative>();
    c->name = "two";
    c->width = 2;
    c->height = 1;
    c->rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    return c;
}

class ScreenBufferTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        // Like the game's window: no multisampling of its own.
        rig = GlRig::open({108, 192}, error, GetParam(), 0);
        ASSERT_TRUE(rig) << error;
        if (GetParam() && !rig->window->gles()) GTEST_SKIP() << "no OpenGL ES context here";
    }
    // The window loop's order: the scene, then whatever goes over it, then the capture, then
    // the copy into the window.
    std::shared_ptr<GlCapturedFrame> frame_through(ScreenBuffer& screen, GlScreenCapture& capture,
                                                   sdl::AdvertOverlay* overlay = nullptr,
                                                   std::shared_ptr<platform::CapturedFrame> reuse = nullptr) {
        screen.begin(rig->size());
        rig->draw();
        if (overlay) overlay->draw(rig->size());
        auto frame = std::dynamic_pointer_cast<GlCapturedFrame>(capture.capture(std::move(reuse)));
        screen.present();
        return frame;
    }

    std::unique_ptr<GlRig> rig;
};

TEST_P(ScreenBufferTest, TheWindowShowsTheFrameAsDrawnStraightIntoItAndTheCaptureHoldsIt) {
    rig->draw();
    const auto straight = rig->reference_frame();
    ASSERT_GT(colours_in(straight), 20u) << "a frame with something in it";

    ScreenBuffer screen;
    GlScreenCapture capture(screen.capture_source());
    auto frame = frame_through(screen, capture);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto shown = rig->reference_frame();
    // Upright and in the same colours; the standing scene's trail moves on a little between
    // the two draws.
    EXPECT_LE(largest_difference(shown, straight), 2) << first_difference(shown, straight, rig->size().x);
    ASSERT_TRUE(frame);
    EXPECT_EQ(first_difference(frame->wait_pixels(), shown, rig->size().x), "");
}

TEST_P(ScreenBufferTest, TheCaptureHoldsWhatIsDrawnOverTheScene) {
    sdl::AdvertOverlay overlay;
    overlay.present(creative(), [] {});
    ScreenBuffer screen;
    GlScreenCapture capture(screen.capture_source());
    auto frame = frame_through(screen, capture, &overlay);
    const auto shown = rig->reference_frame();
    // The creative fills the width: red on the left, blue on the right, at mid height.
    const std::size_t mid = (std::size_t(rig->size().y / 2) * std::size_t(rig->size().x)) * 4;
    EXPECT_EQ(shown[mid + 4 * 10], 255);
    EXPECT_EQ(shown[mid + 4 * std::size_t(rig->size().x - 10) + 2], 255);
    EXPECT_EQ(first_difference(frame->wait_pixels(), shown, rig->size().x), "");
}

TEST_P(ScreenBufferTest, FollowsAResizedWindowWithTheSameFramebuffer) {
    ScreenBuffer screen;
    const gl::CaptureSource source = screen.capture_source();
    GlScreenCapture capture(source, gl::Readback::OnRequest, rig->size().y / 2);
    auto before = frame_through(screen, capture);
    rig->window->swap();
    SDL_SetWindowSize(rig->window->handle(), 72, 128);
    SDL_PumpEvents();
    ASSERT_EQ(rig->size(), glm::ivec2(72, 128));

    GlScreenCapture full(source);
    auto after = frame_through(screen, full);
    EXPECT_EQ(screen.capture_source().framebuffer, source.framebuffer);
    EXPECT_EQ(after->width(), 72);
    EXPECT_EQ(after->height(), 128);
    EXPECT_EQ(first_difference(after->wait_pixels(), rig->reference_frame(), 72), "");
    auto scaled = frame_through(screen, capture, nullptr, before);
    EXPECT_EQ(scaled->height(), 96) << "the first window's half height, the limit";
    EXPECT_EQ(scaled->width(), 54);
}

// Without a buffer of its own the frame goes straight into the window, which is then what
// a capture reads.
TEST_P(ScreenBufferTest, WithoutItsOwnBufferTheWindowIsDrawnAndCaptured) {
    ScreenBuffer screen(false);
    EXPECT_EQ(screen.capture_source().framebuffer, 0u);
    GlScreenCapture capture(screen.capture_source());
    screen.begin(rig->size());
    EXPECT_FALSE(screen.drawing_own());
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    rig->draw();
    auto frame = std::dynamic_pointer_cast<GlCapturedFrame>(capture.capture(nullptr));
    screen.present();
    EXPECT_EQ(first_difference(frame->wait_pixels(), rig->reference_frame(), rig->size().x), "");
}

INSTANTIATE_TEST_SUITE_P(Contexts, ScreenBufferTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "OpenGlEs3" : "DesktopGl"); });

} // namespace
} // namespace vorla::test
