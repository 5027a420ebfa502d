/*
 * Feeds made-up frame times to a ResolutionGovernor and checks the scale it answers with. The
 * tests rely on a window of 30 frames: each full window may change the scale once, so run() feeds
 * whole windows and reads the scale when the last one is judged. Late windows multiply the scale
 * by 0.85, and a streak of on-time ones by 1.12, within the limits.
 */
#include "backend/gl/resolution_governor.h"

#include <gtest/gtest.h>

namespace vorla::gl {
namespace {

constexpr double on_time = 1000.0 / 60;

// Feeds `windows` judged windows of frames that all take `ms`.
double run(ResolutionGovernor& governor, double ms, int windows) {
    for (int i = 0; i < windows * 30; ++i) governor.frame(ms);
    return governor.scale();
}

TEST(ResolutionGovernor, StartsAtTheHighestAndHoldsWhileFramesComeOnTime) {
    ResolutionGovernor governor;
    EXPECT_EQ(run(governor, on_time, 10), 1.0);
}

TEST(ResolutionGovernor, LongFramesLowerItStepByStepDownToTheLowest) {
    ResolutionGovernor governor;
    EXPECT_NEAR(run(governor, 33, 1), 0.85, 1e-9);
    EXPECT_NEAR(run(governor, 33, 1), 0.85 * 0.85, 1e-9);
    // The fifth lowering would give about 0.444, so the result is the limit itself and can be
    // compared exactly.
    EXPECT_EQ(run(governor, 33, 20), 0.5);
}

TEST(ResolutionGovernor, JudgesAWindowByItsMedianSoOneHitchChangesNothing) {
    ResolutionGovernor governor;
    for (int i = 0; i < 29; ++i) governor.frame(i < 14 ? 40 : on_time);
    EXPECT_EQ(governor.frame(on_time), 1.0); // 14 long frames of 30: the median is on time
    for (int i = 0; i < 30; ++i) governor.frame(i < 16 ? 40 : on_time);
    EXPECT_LT(governor.scale(), 1.0); // 16 of 30: it is not
}

TEST(ResolutionGovernor, IntervalsOfAHiddenPageAreNotFrames) {
    ResolutionGovernor governor;
    // If the 1000 ms intervals counted, half the frames of a window would be long.
    for (int i = 0; i < 300; ++i) governor.frame(i % 2 ? 1000 : on_time);
    EXPECT_EQ(governor.scale(), 1.0);
    for (double nonsense : {0.0, -5.0, 251.0}) governor.frame(nonsense);
    EXPECT_EQ(governor.scale(), 1.0);
}

TEST(ResolutionGovernor, ClimbsBackWhenFramesComeOnTimeAgain) {
    ResolutionGovernor governor;
    run(governor, 33, 20);
    ASSERT_EQ(governor.scale(), 0.5);
    // Two on-time windows make a raise.
    EXPECT_EQ(run(governor, on_time, 1), 0.5);
    EXPECT_NEAR(run(governor, on_time, 1), 0.5 * 1.12, 1e-9);
    // Seven raises from 0.5 would pass 1.0, since 0.5 * 1.12^7 is about 1.105; at two windows
    // each, 40 windows are ample.
    EXPECT_EQ(run(governor, on_time, 40), 1.0); // and never past the highest
}

TEST(ResolutionGovernor, FramesBetweenOnTimeAndLateNeitherRaiseNorLower) {
    ResolutionGovernor governor;
    run(governor, 33, 3);
    const double held = governor.scale();
    EXPECT_EQ(run(governor, on_time * 1.15, 20), held);
}

TEST(ResolutionGovernor, ARaiseThatMakesFramesLateWaitsTwiceAsLongBeforeTheNextTry) {
    ResolutionGovernor governor;
    // Three lowerings leave about 0.614, far enough above 0.5 that the later lowering is not cut
    // short by the limit.
    run(governor, 33, 3);
    const double low = governor.scale();
    run(governor, on_time, 2); // raised after 2 windows
    ASSERT_GT(governor.scale(), low);
    run(governor, 33, 1); // too much: back down
    ASSERT_NEAR(governor.scale(), low * 1.12 * 0.85, 1e-9);
    const double after = governor.scale();
    EXPECT_EQ(run(governor, on_time, 3), after); // now it takes 4 windows
    EXPECT_GT(run(governor, on_time, 1), after);
}

TEST(ResolutionGovernor, KeepsToItsLimits) {
    ResolutionGovernor::Limits limits;
    limits.lowest = 0.75;
    limits.highest = 0.9;
    ResolutionGovernor governor(limits);
    EXPECT_EQ(governor.scale(), 0.9);
    // 0.9 falls to 0.765, then stops at 0.75; going up, 0.84 is followed by the cap of 0.9.
    EXPECT_EQ(run(governor, 50, 10), 0.75);
    EXPECT_EQ(run(governor, on_time, 100), 0.9);
}

} // namespace
} // namespace vorla::gl
