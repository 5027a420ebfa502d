// Captures handed back are reused, so a game that captures every frame holds flat memory.
#include "game/capture/recordmanager.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "support/gl_rig.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using gl::GlCapturedFrame;
using gl::GlScreenCapture;
using gl::Readback;

// Runs a recorder that captures every frame against a real GL window and checks that textures and
// pixel buffers stop growing once its byte budget is full. The recorder hands old captures back,
// and the capture source draws into them again unless someone else still holds them. The counters
// kept by the capture source show what exists now and how many textures were ever made. The
// settings store here only fills a place in the game context: reads give defaults and writes are
// dropped.
struct NoSettings final : platform::SettingsStore {
    int get_int(std::string_view) override { return 0; }
    std::string get_string(std::string_view) override { return {}; }
    void set_int(std::string_view, int) override {}
    void set_string(std::string_view, std::string_view) override {}
    bool has_key(std::string_view) override { return false; }
    void delete_all() override {}
};

class CaptureReuse : public ::testing::TestWithParam<Readback> {
protected:
    void SetUp() override {
        std::string error;
        rig = GlRig::open({108, 192}, error);
        ASSERT_TRUE(rig) << error;
    }
    // Four bytes per pixel: 4 * 108 * 192 = 82944 for this window.
    long long frame_bytes() const { return 4LL * rig->size().x * rig->size().y; }

    std::unique_ptr<GlRig> rig;
    NoSettings settings;
    platform::NullLog log;
    platform::NullTrace trace;
};

TEST_P(CaptureReuse, TheTextureCountStaysFlatOver200Frames) {
    GlScreenCapture capture(rig->window_source(), GetParam());
    game::Context ctx{rig->scene, settings, log, trace};
    const long long budget = 10 * frame_bytes();
    auto& recorder = rig->scene.create("recordmanager").add<game::recordmanager>(ctx, &capture, budget);
    for (int i = 0; i < 200; ++i) {
        // end_of_frame runs between drawing and swap, while the window still holds the picture;
        // after a swap the back buffer's contents are undefined.
        rig->scene.frame(1.0 / 60);
        rig->draw();
        rig->scene.end_of_frame();
        rig->window->swap();
    }
    const int kept = int(recorder.screenshots.size());
    // With EveryFrame a capture holds a texture and a pixel buffer of the same size, so a budget
    // of ten frames fits five captures.
    EXPECT_EQ(kept, GetParam() == Readback::EveryFrame ? 5 : 10) << "a pixel buffer doubles what a capture holds";
    EXPECT_EQ(capture.counts().textures, kept);
    EXPECT_EQ(capture.counts().textures_made, kept) << "every texture past the budget's was reused";
    EXPECT_EQ(capture.counts().buffers, GetParam() == Readback::EveryFrame ? kept : 0);
    EXPECT_LE(static_cast<long long>(recorder.heldbytes()), budget);
    // The recorder has a pointer to capture, a local of this test, while the scene lives in the
    // fixture. It must go before capture does; a whole frame is run before the counts are read.
    rig->scene.destroy(*rig->scene.find("recordmanager"));
    rig->scene.frame(1.0 / 60);
    rig->scene.end_of_frame();
    EXPECT_EQ(capture.counts().textures, 0) << "the textures go with their captures";
    EXPECT_EQ(capture.counts().buffers, 0);
}

INSTANTIATE_TEST_SUITE_P(Readbacks, CaptureReuse, ::testing::Values(Readback::OnRequest, Readback::EveryFrame),
                         [](const auto& info) {
                             return info.param == Readback::EveryFrame ? "EveryFrame" : "OnRequest";
                         });

// As a TEST_F this runs once and has no parameter, so GetParam() must not be called here.
TEST_F(CaptureReuse, ACaptureStillHeldElsewhereIsNotOverwritten) {
    GlScreenCapture capture(rig->window_source());
    rig->draw();
    std::shared_ptr<platform::CapturedFrame> kept = capture.capture(nullptr);
    // Read before the window is cleared to red, so a capture that was overwritten would differ
    // from it.
    const auto expected = rig->reference_frame();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Hands kept back while this test still shares ownership of it, so a second texture has to be
    // made.
    auto next = capture.capture(kept);
    EXPECT_NE(next, kept);
    EXPECT_EQ(capture.counts().textures_made, 2);
    const auto pixels = std::dynamic_pointer_cast<GlCapturedFrame>(kept)->wait_pixels();
    EXPECT_EQ(first_difference(pixels, expected, rig->size().x), "");
}

} // namespace
} // namespace vorla::test
