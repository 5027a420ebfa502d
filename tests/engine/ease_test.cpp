/*
 * Checks the easing curves through evaluate, which maps a progress from 0 to 1 onto an eased
 * value. Fixed reference points pin the formulas, and the remaining tests check properties over
 * many samples: exact ends, symmetry, the size of the overshoot and steady rise. A curve with a
 * wrong constant can pass the property tests, so the two kinds complement each other.
 */
#include "engine/ease.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorla::test {
using namespace vorla::engine;
namespace {

// Kept by hand: a new curve must be added here, or the tests of the ends and of the rise will pass
// it by.
const std::vector<Ease> all_eases{Ease::Linear,  Ease::InSine,    Ease::OutSine,  Ease::InOutSine, Ease::InQuad,
                                  Ease::OutQuad, Ease::InOutQuad, Ease::InCubic,  Ease::OutCubic,  Ease::InOutCubic,
                                  Ease::InBack,  Ease::OutBack,   Ease::InOutBack};

struct Point {
    Ease ease;
    float t;
    double expected;
};

// Reference values of Robert Penner's curves (back overshoot 1.70158, in-out back 1.70158 * 1.525).
const std::vector<Point> reference_points{
    {Ease::Linear, 0.3f, 0.3},
    {Ease::InSine, 0.5f, 0.29289322},
    {Ease::InSine, 0.25f, 0.07612047},
    {Ease::OutSine, 0.5f, 0.70710678},
    {Ease::OutSine, 0.75f, 0.92387953},
    {Ease::InOutSine, 0.25f, 0.14644661},
    {Ease::InOutSine, 0.75f, 0.85355339},
    {Ease::InQuad, 0.5f, 0.25},
    {Ease::OutQuad, 0.5f, 0.75},
    {Ease::InOutQuad, 0.25f, 0.125},
    {Ease::InOutQuad, 0.75f, 0.875},
    {Ease::InCubic, 0.5f, 0.125},
    {Ease::OutCubic, 0.5f, 0.875},
    {Ease::InOutCubic, 0.25f, 0.0625},
    {Ease::InOutCubic, 0.75f, 0.9375},
    {Ease::InBack, 0.5f, -0.08769750},
    {Ease::InBack, 0.75f, 0.18259031},
    {Ease::OutBack, 0.5f, 1.08769750},
    {Ease::OutBack, 0.25f, 0.81740969},
    {Ease::InOutBack, 0.25f, -0.09968184},
    {Ease::InOutBack, 0.5f, 0.5},
    {Ease::InOutBack, 0.75f, 1.09968184},
};

TEST(Ease, MatchesReferenceValues) {
    for (const Point& p : reference_points) {
        SCOPED_TRACE(::testing::Message() << "ease " << static_cast<int>(p.ease) << " at " << p.t);
        // Worked example: InBack at 0.5 is 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975. The
        // tolerance leaves room for float rounding.
        EXPECT_NEAR(evaluate(p.ease, p.t), p.expected, 1e-6);
    }
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    for (Ease e : all_eases) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(evaluate(e, 0), 0.0f);
        // Compared exactly, so rounding may not leave a finished curve just short of its target.
        EXPECT_EQ(evaluate(e, 1), 1.0f);
    }
}

TEST(Ease, InOutCurvesArePointSymmetricAndOutMirrorsIn) {
    const std::vector<std::pair<Ease, Ease>> in_out{{Ease::InSine, Ease::OutSine},
                                                    {Ease::InQuad, Ease::OutQuad},
                                                    {Ease::InCubic, Ease::OutCubic},
                                                    {Ease::InBack, Ease::OutBack}};
    for (int i = 0; i <= 20; ++i) {
        const float t = i / 20.0f;
        // An out curve is its in curve turned by half a circle: OutSine at 0.75 is 1 - InSine at
        // 0.25, or 1 - 0.07612047 = 0.92387953.
        for (auto [in, out] : in_out) EXPECT_NEAR(evaluate(out, t), 1 - evaluate(in, 1 - t), 1e-6) << t;
        // An in-out curve must be its own mirror, as with InOutQuad, which gives 0.125 at 0.25 and
        // 0.875 at 0.75. At 0.5 this forces the value 0.5.
        for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutBack})
            EXPECT_NEAR(evaluate(e, t), 1 - evaluate(e, 1 - t), 1e-6) << t;
    }
}

TEST(Ease, BackOvershootsByAboutTenPercent) {
    float peak = 0, dip = 0;
    // The extremes lie between the ends, so they are searched for in steps of 0.001, fine enough
    // for the tolerance below.
    for (int i = 0; i <= 1000; ++i) {
        peak = std::max(peak, evaluate(Ease::OutBack, i / 1000.0f));
        dip = std::min(dip, evaluate(Ease::InBack, i / 1000.0f));
    }
    EXPECT_NEAR(peak, 1.1, 1e-3);
    EXPECT_NEAR(dip, -0.1, 1e-3);
}

TEST(Ease, NonBackCurvesStayInsideZeroToOneAndRise) {
    for (Ease e : all_eases) {
        // The back curves leave the range from 0 to 1 and turn around on the way, so neither check
        // holds for them.
        if (e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack) continue;
        float last = 0;
        for (int i = 1; i <= 100; ++i) {
            const float v = evaluate(e, i / 100.0f);
            // Starting from 0, this also proves that no sample is negative; equal neighbours are
            // allowed.
            EXPECT_GE(v, last) << static_cast<int>(e) << " at " << i;
            EXPECT_LE(v, 1.0f);
            last = v;
        }
    }
}

} // namespace
} // namespace vorla::test
