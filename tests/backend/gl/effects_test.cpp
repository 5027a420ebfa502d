/*
 * Checks the geometry of trails, bursts and landing marks on the CPU, with no GL context. A
 * trail's points are collected over time by a history that is updated once per draw, and a
 * separate step turns them into a ribbon. Bursts and rings keep no history: their vertices follow
 * from the effect's fields and the current time alone. The vertices are plain triangles, six to a
 * quad.
 */
#include "backend/gl/effect_geometry.h"
#include "backend/gl/trail_history.h"

#include "engine/game_object.h"
#include "engine/scene.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::gl;
namespace {

class EffectsTest : public ::testing::Test {
protected:
    engine::Scene scene;
    CameraView view; // at the origin looking along +z
};

TEST_F(EffectsTest, HistoryKeepsPointsForTheTrailsLifetime) {
    engine::GameObject& ball = scene.create("ball");
    auto& trail = ball.add<engine::TrailEffect>();
    trail.lifetime = 0.1f;
    TrailHistory history;
    for (int i = 0; i <= 10; ++i) {
        ball.set_position({0, 0, float(i)});
        // After the last step at 0.20 s the limit is 0.10 s; the point exactly that old stays,
        // which leaves i = 5 to 10.
        history.update({&trail}, i * 0.02);
    }
    // The pointer is read again after later updates, so the history must keep a live trail's
    // points in place.
    const auto* points = history.points(trail);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->size(), 6u); // 0.10 .. 0.20 s
    EXPECT_EQ(points->back().position.z, 10);
    EXPECT_EQ(points->front().position.z, 5);

    history.update({&trail}, 0.2); // a second draw of the same frame moves the head only
    EXPECT_EQ(points->size(), 6u);
    // A trail missing from the list loses its history, so points must not be used after this.
    history.update({}, 0.22);
    EXPECT_EQ(history.points(trail), nullptr);
}

// A restart (the ball put back at the start) drops the points so far: the ribbon starts
// where the object now is, with no streak back to where it was.
TEST_F(EffectsTest, ARestartedTrailStartsWhereItsObjectIs) {
    engine::GameObject& ball = scene.create("ball");
    auto& trail = ball.add<engine::TrailEffect>();
    TrailHistory history;
    for (int i = 0; i <= 5; ++i) {
        ball.set_position({0, 0, 100.0f + float(i)});
        history.update({&trail}, i * 0.02);
    }
    // Makes sure there is something to drop, or the single point expected below would prove
    // nothing.
    ASSERT_GT(history.points(trail)->size(), 1u);
    ball.set_position({0, 0, 0});
    trail.restart();
    // The restart takes effect at the next update: only the point added here, at z = 0, remains.
    history.update({&trail}, 0.12);
    const auto* points = history.points(trail);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->size(), 1u);
    EXPECT_EQ(points->front().position.z, 0);
    ball.set_position({0, 0, 1});
    history.update({&trail}, 0.14);
    EXPECT_EQ(points->size(), 2u) << "it grows again from there";
    EXPECT_EQ(points->front().position.z, 0);
}

TEST_F(EffectsTest, TrailRibbonFadesAndThinsTowardsItsTail) {
    engine::GameObject& ball = scene.create("ball");
    auto& trail = ball.add<engine::TrailEffect>();
    trail.width = 2;
    trail.lifetime = 0.4f;
    trail.color = {1, 1, 1, 0.8f};
    const std::deque<TrailPoint> points{{{0, 0, 20}, 0.0}, {{0, 0, 21}, 0.1}, {{0, 0, 22}, 0.2}};
    std::vector<EffectVertex> out;
    append_trail(out, trail, points, 0.2, view);
    ASSERT_EQ(out.size(), 12u); // two segments of two triangles
    float head_width = 0, tail_width = 0, head_alpha = 0, tail_alpha = 1;
    for (const EffectVertex& v : out) {
        // Picks the vertices at the newest point, z = 22, and the next line those at the oldest, z
        // = 20. The comma keeps both assignments under the one condition.
        if (v.position.z > 21.5f) head_width = std::max(head_width, std::abs(v.position.x)), head_alpha = v.color.a;
        if (v.position.z < 20.5f) tail_width = std::max(tail_width, std::abs(v.position.x)), tail_alpha = v.color.a;
    }
    // Vertices lie on both sides of the path, so a width of 2 gives an x of 1 at the head.
    EXPECT_NEAR(head_width, 1, 1e-5);
    EXPECT_NEAR(head_alpha, 0.8f, 1e-5);
    EXPECT_LT(tail_width, head_width);
    // The tail is 0.2 s old, half the lifetime of 0.4 s, so half of the alpha is left.
    EXPECT_NEAR(tail_alpha, 0.8f * 0.5f, 1e-5);

    out.clear();
    append_trail(out, trail, {{{0, 0, 20}, 0.0}}, 0.0, view);
    EXPECT_TRUE(out.empty()) << "one point makes no ribbon";
}

TEST_F(EffectsTest, BurstSparksFlyOutDuringTheBurstOnly) {
    engine::GameObject& spot = scene.create("spot");
    spot.set_position({0, 0, 10});
    auto& burst = spot.add<engine::BurstEffect>();
    burst.started = 1.0;
    burst.duration = 0.5f;
    burst.radius = 3;
    // Gives the vertex count and the greatest distance from the burst's centre, or -1 when nothing
    // is drawn.
    auto farthest = [&](double now) {
        std::vector<EffectVertex> out;
        append_burst(out, burst, now, view);
        float d = -1;
        for (const EffectVertex& v : out) d = std::max(d, glm::length(v.position - glm::vec3(0, 0, 10)));
        return std::make_pair(out.size(), d);
    };
    EXPECT_EQ(farthest(0.9).first, 0u) << "before it started";
    // The end is exclusive: at 1.0 + 0.5 s nothing is drawn any more.
    EXPECT_EQ(farthest(1.5).first, 0u) << "after it ended";
    const auto early = farthest(1.05), late = farthest(1.45);
    EXPECT_EQ(early.first, std::size_t(burst_sparks) * 6);
    EXPECT_LT(early.second, late.second);
    EXPECT_LT(late.second, burst.radius * 1.1f);
    burst.started = -1;
    EXPECT_EQ(farthest(1.2).first, 0u) << "never activated";
}

// The landing mark lies flat on the tile the burst sits on, spreads, and is gone with the burst.
TEST_F(EffectsTest, LandingRingSpreadsFlatOnTheTile) {
    engine::GameObject& tile = scene.create("tile");
    tile.set_position({5, -0.13f, 30});
    // The effect is a child of the tile, and the mark takes its height from that parent while its
    // centre comes from the effect's own position.
    engine::GameObject& spot = scene.create("effect", &tile);
    spot.set_position({5.4f, 1.2f, 30.5f}); // where the ball came down
    auto& burst = spot.add<engine::BurstEffect>();
    burst.started = 2.0;
    burst.duration = 0.5f;
    burst.ring_radius = 2;
    struct Mark {
        std::size_t vertices = 0;
        float reach = 0;
        // Starting values beyond any real height, so the first vertex replaces both.
        float lowest = 1e9f, highest = -1e9f;
    };
    auto mark = [&](double now) {
        std::vector<EffectVertex> out;
        append_landing_ring(out, burst, now);
        Mark m;
        m.vertices = out.size();
        for (const EffectVertex& v : out) {
            m.reach = std::max(m.reach, glm::length(glm::vec2(v.position.x - 5.4f, v.position.z - 30.5f)));
            m.lowest = std::min(m.lowest, v.position.y);
            m.highest = std::max(m.highest, v.position.y);
        }
        return m;
    };
    const Mark early = mark(2.05), late = mark(2.45);
    // One quad per ring segment plus one for the flash.
    EXPECT_EQ(early.vertices, std::size_t(ring_segments + 1) * 6) << "the ring and the flash";
    EXPECT_EQ(late.vertices, std::size_t(ring_segments) * 6) << "the flash has faded";
    // The tile's y of -0.13 plus 0.06; the effect's own height of 1.2 plays no part.
    EXPECT_NEAR(early.lowest, -0.07f, 1e-4) << "just above the tile's top";
    EXPECT_NEAR(early.highest, early.lowest, 1e-5) << "flat";
    EXPECT_LT(mark(2.15).reach, late.reach) << "spreads";
    EXPECT_LT(late.reach, burst.ring_radius * 1.1f);
    EXPECT_EQ(mark(1.9).vertices, 0u) << "before it started";
    EXPECT_EQ(mark(2.5).vertices, 0u) << "after it ended";
    // A radius of 0 turns the mark off even while the burst is running.
    burst.ring_radius = 0;
    EXPECT_EQ(mark(2.05).vertices, 0u) << "sparks alone";
}

} // namespace
} // namespace vorla::test
