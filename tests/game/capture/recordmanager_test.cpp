// Frame capture: one record per rendered frame, bounded by the memory budget.
#include "backend/headless/headless_capture.h"
#include "engine/scene.h"
#include "game/capture/recordmanager.h"
#include "game/rules/manager.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

// Drives the frame recorder in a bare scene, without a session or a real screen, and checks what
// it holds after a known number of frames. A rig steps the scene in two halves, the frame and its
// end, because captures are added in the second. Settings are a stub that stores nothing. The
// later tests add a game manager whose gameactive flag is switched by hand, then turn captured
// frames into timed clip images.
struct NoSettings final : platform::SettingsStore {
    int get_int(std::string_view) override { return 0; }
    std::string get_string(std::string_view) override { return {}; }
    void set_int(std::string_view, int) override {}
    void set_string(std::string_view, std::string_view) override {}
    bool has_key(std::string_view) override { return false; }
    void delete_all() override {}
};

struct Rig {
    engine::Scene scene;
    NoSettings settings;
    platform::NullLog log;
    platform::NullTrace trace;
    // Built from the four members above it, so it has to stay declared after them.
    game::Context ctx{scene, settings, log, trace};
    headless::HeadlessCapture screen{540, 960};
    game::recordmanager* recorder = nullptr;

    // The budget is in bytes; the shape's other fields keep their defaults.
    explicit Rig(long long budget) : Rig(game::captureshape{budget}) {}
    explicit Rig(game::captureshape shape) {
        recorder = &scene.create("recordmanager").add<game::recordmanager>(ctx, &screen, shape);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.frame(1.0 / 60);
            scene.end_of_frame();
        }
    }
};

// Four bytes a pixel: 4 * 540 * 960 = 2,073,600 bytes for one capture. Budgets below are multiples
// of it, so they read as a number of frames.
constexpr long long frame_bytes = 4LL * 540 * 960;

TEST(FrameCapture, TheSecondEndOfFrameAddsOneScreenSizedCapture) {
    Rig rig(8 * frame_bytes);
    rig.frames(1);
    EXPECT_TRUE(rig.recorder->screenshots.empty()) << "the first frame goes out uncaptured";
    // The two halves are stepped by hand here, to show that the capture comes from end_of_frame()
    // and not from frame().
    rig.scene.frame(1.0 / 60);
    EXPECT_TRUE(rig.recorder->screenshots.empty()) << "nothing before the end of the frame";
    rig.scene.end_of_frame();
    ASSERT_EQ(rig.recorder->screenshots.size(), 1u);
    const auto& texture = rig.recorder->screenshots[0].texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 540);
    EXPECT_EQ(texture->height(), 960);
    rig.frames(4);
    EXPECT_EQ(rig.recorder->screenshots.size(), 5u);
}

TEST(FrameCapture, PastTheBudgetTheOldestGoesAndItsMemoryIsReused) {
    Rig rig(8 * frame_bytes);
    // Eight frames give seven captures, as the first goes uncaptured. The next 500 fill the budget
    // and then push old captures out.
    rig.frames(8);
    rig.frames(500);
    EXPECT_EQ(rig.recorder->screenshots.size(), 8u);
    EXPECT_LE(static_cast<long long>(rig.recorder->heldbytes()), 8 * frame_bytes);
    EXPECT_EQ(rig.screen.allocations(), 8) << "no buffer beyond the budget's eight is ever made";
    EXPECT_NE(rig.recorder->screenshots.back().texture, nullptr);
}

TEST(FrameCapture, ABudgetSmallerThanOneFrameStillKeepsTheLatest) {
    Rig rig(1000);
    // Nine captures pass through a single buffer: the latest is kept although it alone exceeds the
    // 1000 bytes.
    rig.frames(10);
    EXPECT_EQ(rig.recorder->screenshots.size(), 1u);
    EXPECT_EQ(rig.screen.allocations(), 1);
}

TEST(FrameCapture, EveryNthFrameIsCapturedFromTheSecondOn) {
    Rig rig(game::captureshape{64 * frame_bytes, 3});
    rig.frames(2);
    EXPECT_EQ(rig.recorder->screenshots.size(), 1u);
    rig.frames(9);
    EXPECT_EQ(rig.recorder->screenshots.size(), 4u) << "frames 2, 5, 8 and 11";
    // Frame 12 falls between captures; the next would be frame 14.
    rig.frames(1);
    EXPECT_EQ(rig.recorder->screenshots.size(), 4u);
}

// A game ends (for the clip) once the restart screen shows: `gameactive` goes false.
struct GameRig : Rig {
    game::manager* rules = nullptr;
    explicit GameRig(game::captureshape shape) : Rig(shape) {
        // The manager joins the scene after the recorder, so the recorder cannot have found it
        // while being constructed.
        rules = &scene.create("manager").add<game::manager>(ctx);
    }
};

TEST(FrameCapture, TheLastGamesFinalSecondsAreKeptAsItsClipWithinTheBudget) {
    // Every second frame at 60 a second: a 0.5 s clip is 15 captures.
    GameRig rig(game::captureshape{40 * frame_bytes, 2, 0.5});
    EXPECT_TRUE(rig.recorder->lastgameclip().empty()) << "nothing captured yet";
    rig.rules->gameactive = true;
    // Captures fall on the even frames, 60 in all, which already exceeds the budget of 40.
    rig.frames(120);
    const auto during = rig.recorder->lastgameclip();
    EXPECT_EQ(during.size(), 15u) << "while no game has ended: the latest seconds";
    rig.rules->gameactive = false;
    // The recorder gets one frame to notice that the game has ended. It is frame 121, an odd one,
    // so no capture falls on it.
    rig.frames(1);
    const auto clip = rig.recorder->lastgameclip();
    ASSERT_EQ(clip.size(), 15u);
    // Fifteen captures have 14 gaps of two frames each, so the clip spans 28/60 s, a little under
    // its half second.
    EXPECT_NEAR(clip.back().time - clip.front().time, 14 * 2 / 60.0, 1e-9);
    EXPECT_LT(clip.back().time, rig.scene.time());
    // Frames 122 to 421 bring 150 more captures, far more than the budget has room for, so the
    // clip would be pushed out if it were not held apart.
    rig.frames(300); // the menu and the next captures go on
    const auto later = rig.recorder->lastgameclip();
    ASSERT_EQ(later.size(), clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i)
        EXPECT_EQ(later[i].texture, clip[i].texture) << "the same frames, kept";
    EXPECT_LE(static_cast<long long>(rig.recorder->heldbytes()), 40 * frame_bytes);
    // The 15 clip frames are not listed in screenshots, yet they take their share: 25 + 15 = 40.
    EXPECT_EQ(rig.recorder->screenshots.size(), 40u - 15u) << "the kept clip's captures count against the budget";
}

TEST(FrameCapture, ClipImagesShowEachFrameUntilTheNextAndLeaveOutOtherSizes) {
    headless::HeadlessCapture small(4, 2), large(8, 4);
    std::vector<game::clipframe> frames{{small.capture(nullptr), 0.0},
                                        {large.capture(nullptr), 1.0},
                                        {large.capture(nullptr), 1.05},
                                        {large.capture(nullptr), 1.1}};
    std::vector<std::vector<std::uint8_t>> pixels;
    // Pixels are matched to frames by index, so both lists need the same length and order.
    for (const auto& f : frames) pixels.push_back(f.texture->pixels());
    const auto images = game::clipimages(frames, pixels);
    ASSERT_EQ(images.size(), 3u) << "the frame from before the resize is left out";
    // From 1.0 to 1.05 s is 50 ms. The full second before it belonged to the dropped small frame
    // and appears in no image.
    EXPECT_EQ(images[0].milliseconds, 50);
    EXPECT_EQ(images[1].milliseconds, 50);
    EXPECT_EQ(images[2].milliseconds, 50) << "the last as long as the one before";
    EXPECT_EQ(images[2].width, 8);
    EXPECT_EQ(images[2].rgba.size(), 8u * 4 * 4);
}

} // namespace
} // namespace vorla
