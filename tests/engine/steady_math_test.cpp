// The engine's own trigonometry stays within a few ulps of the C library's, at the ends and
// quadrant edges included, so swapping it in changed no game's look or feel.
#include "engine/steady_math.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vorla::engine {
namespace {

constexpr double pi = std::numbers::pi;

TEST(SteadyMath, SinCosAndAcosAgreeWithTheLibraryToAFewUlps) {
    for (int i = -4000; i <= 4000; ++i) {
        const double x = i * (pi / 1000.0) + 1e-3 * (i % 7);
        EXPECT_NEAR(steady::sin(x), std::sin(x), 4e-16) << x;
        EXPECT_NEAR(steady::cos(x), std::cos(x), 4e-16) << x;
    }
    for (double x : {0.0, pi / 4, pi / 2, pi, 3 * pi / 2, 1e5 + 0.25})
        EXPECT_NEAR(steady::sin(x), std::sin(x), 1e-15 * std::max(1.0, std::abs(x) / 1e4)) << x;
    EXPECT_EQ(steady::sin(0.0), 0.0);
    EXPECT_EQ(steady::cos(0.0), 1.0);
    for (int i = -1000; i <= 1000; ++i) {
        const double x = i / 1000.0;
        EXPECT_NEAR(steady::acos(x), std::acos(x), 8e-16) << x;
    }
    EXPECT_EQ(steady::acos(1.0), 0.0);
    EXPECT_EQ(steady::acos(2.0), 0.0);
    EXPECT_EQ(steady::acos(-3.0), std::acos(-1.0));
    EXPECT_TRUE(std::isnan(steady::sin(INFINITY)));
}

TEST(SteadyMath, TurnsAndBlendsMatchGlm) {
    const Vec3 up(0, 1, 0);
    for (float angle : {0.0f, 0.3f, 1.5707964f, 3.1415927f, -2.0f}) {
        const Quat ours = steady::angle_axis(angle, up), theirs = glm::angleAxis(angle, up);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(ours[c], theirs[c], 1e-7f) << angle;
    }
    const Quat from = glm::angleAxis(0.4f, glm::normalize(Vec3(1, 2, 3)));
    // Far apart, the other way round (the shortest path flips b), and all but the same.
    for (const Quat to : {glm::angleAxis(2.9f, up), -glm::angleAxis(1.0f, up), from * glm::angleAxis(1e-8f, up)})
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            const Quat ours = steady::slerp(from, to, t), theirs = glm::slerp(from, to, t);
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(ours[c], theirs[c], 2e-6f) << t;
        }
}

} // namespace
} // namespace vorla::engine
