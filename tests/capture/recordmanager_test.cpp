// Frame capture: one record per rendered frame, bounded by the memory budget.
#include "backend/headless/headless_capture.h"
#include "game/capture/recordmanager.h"
#include "engine/scene.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

// Reads give zero, an empty string or false and writes are discarded, so no setting carries over
// from one test to another.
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
    // Built from the four members above it; members are initialised in declaration order, so it
    // must stay below them.
    game::Context ctx{scene, settings, log, trace};
    headless::HeadlessCapture screen{540, 960};
    game::recordmanager* recorder = nullptr;

    explicit Rig(long long budget) {
        recorder = &scene.create("recordmanager").add<game::recordmanager>(ctx, &screen, budget);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.frame(1.0 / 60);
            scene.end_of_frame();
        }
    }
};

// Four bytes a pixel at the size of Rig's screen: 4 x 540 x 960 = 2,073,600, so a budget of eight
// frames is 16,588,800 bytes. The two sizes must change together.
constexpr long long frame_bytes = 4LL * 540 * 960;

TEST(FrameCapture, TheFirstEndOfFrameAddsOneScreenSizedCapture) {
    Rig rig(8 * frame_bytes);
    rig.scene.frame(1.0 / 60);
    EXPECT_TRUE(rig.recorder->screenshots.empty()) << "nothing before the end of the first frame";
    rig.scene.end_of_frame();
    ASSERT_EQ(rig.recorder->screenshots.size(), 1u);
    const auto& texture = rig.recorder->screenshots[0].texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 540);
    EXPECT_EQ(texture->height(), 960);
    // Five frames in all stay under the budget of eight, so nothing is dropped yet.
    rig.frames(4);
    EXPECT_EQ(rig.recorder->screenshots.size(), 5u);
}

TEST(FrameCapture, PastTheBudgetTheOldestGoesAndItsMemoryIsReused) {
    Rig rig(8 * frame_bytes);
    rig.frames(8);
    // These 500 captures all come after the budget is full, so each has to take over the memory of
    // one that went.
    rig.frames(500);
    EXPECT_EQ(rig.recorder->screenshots.size(), 8u);
    EXPECT_LE(static_cast<long long>(rig.recorder->heldbytes()), 8 * frame_bytes);
    EXPECT_EQ(rig.screen.allocations(), 8) << "no buffer beyond the budget's eight is ever made";
    EXPECT_NE(rig.recorder->screenshots.back().texture, nullptr);
}

// 1,000 bytes can't hold a frame of 2,073,600, yet one capture is kept, and ten frames in a row
// share its single allocation.
TEST(FrameCapture, ABudgetSmallerThanOneFrameStillKeepsTheLatest) {
    Rig rig(1000);
    rig.frames(10);
    EXPECT_EQ(rig.recorder->screenshots.size(), 1u);
    EXPECT_EQ(rig.screen.allocations(), 1);
}

} // namespace
} // namespace vorla
