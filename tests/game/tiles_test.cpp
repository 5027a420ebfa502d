// The tiles: the arrival drop, one report per tile, the perfect tile's marker, the moving
// and the turning tiles' cycles, and tiles destroyed in the middle of what they do.
#include "rules_fixture.h"

#include "engine/trigger_shape.h"
#include "engine/ui.h"
#include "game/tiles/movingplatform.h"
#include "game/tiles/platform.h"
#include "game/tiles/platformperfect.h"
#include "game/tiles/turningplatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <set>

namespace vorla::test {
namespace {

// Positions are read once a frame, so the time limits below are widened by multiples of this.
constexpr double frame_time = 1.0 / 60;

// A copy of the template named `kind`, placed by hand, away from the track.
engine::GameObject& place_tile(Game& g, const std::string& kind, engine::Vec3 at) {
    for (const auto& tile : g.map().platformobjects)
        if (tile.name == kind) return g.scene().instantiate(tile, at, engine::identity_rotation);
    ADD_FAILURE() << "no template named " << kind;
    // The failure is already recorded; a reference still has to be returned, so the test goes on
    // with a copy of the first template.
    return g.scene().instantiate(g.map().platformobjects[0], at, engine::identity_rotation);
}

// One value of a tile, read at every frame.
struct Track {
    // One entry a frame in both vectors, with times rising; the methods rely on equal lengths and
    // on that order.
    std::vector<double> t;
    std::vector<float> v;

    // First moment after `from` at which the value is off `home` by more than a hair.
    double leaves(float home, double from = 0) const {
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] > from && std::abs(v[i] - home) > 1e-4f) return t[i];
        // Scene times are not negative, so -1 marks a value that stayed at home, and a caller's
        // check for a time above 0 catches it.
        return -1;
    }
    // Whether every value between the two moments is `value`.
    bool holds(float value, double from, double to) const {
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] >= from && t[i] <= to && std::abs(v[i] - value) > 1e-4f) return false;
        // Also true when no frame falls between the two moments, so callers choose spans that the
        // recording covers.
        return true;
    }
    float max_between(double from, double to) const {
        // Starts far below any height or fill read here, and comes back unchanged if no frame lies
        // in the span.
        float m = -1e9f;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] >= from && t[i] <= to) m = std::max(m, v[i]);
        return m;
    }
    float at(double when) const {
        // Gives the first reading at or after the moment; the tiny margin keeps rounding in the
        // summed frame times from skipping to the next frame. Past the end it gives the last
        // reading, so the track must not be empty.
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] >= when - 1e-9) return v[i];
        return v.back();
    }
};

// Runs `seconds`, reading each probe after every frame.
std::vector<Track> record(Game& g, double seconds, const std::vector<std::function<float()>>& probes) {
    std::vector<Track> tracks(probes.size());
    // The loop stops a hair before this time, or rounding in the clock could add one frame too
    // many.
    const double until = g.scene().time() + seconds;
    while (g.scene().time() < until - 1e-9) {
        g.frame();
        for (std::size_t i = 0; i < probes.size(); ++i) {
            tracks[i].t.push_back(g.scene().time());
            // Read after the frame has run, so each value belongs to the time stored beside it.
            // Track i holds what probe i returned.
            tracks[i].v.push_back(probes[i]());
        }
    }
    return tracks;
}

TEST(Tiles, EveryTileDropsFromFortyToItsRestAtItsOwnPaceBetweenHalfASecondAndTwo) {
    Game g(all_normal(default_scene_json()));
    g.touch();
    const double built = g.scene().time();
    std::vector<engine::GameObject*> tiles;
    for (std::size_t k = 1; k < g.map().platforms.size(); ++k)
        for (engine::GameObject* tile : g.map().platforms[k].subplatforms) tiles.push_back(tile);
    // 25 rows of three lanes; the start row at index 0 is left out.
    ASSERT_EQ(tiles.size(), 75u);
    std::vector<std::function<float()>> heights;
    for (engine::GameObject* tile : tiles) {
        EXPECT_FLOAT_EQ(tile->position().y, 40);
        heights.push_back([tile] { return tile->position().y; });
    }
    // The longest drop takes 2 s, so 2.1 s also shows the slowest tile lying still for a few
    // frames.
    const auto tracks = record(g, 2.1, heights);
    std::set<long> settle_frames;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& y = tracks[i];
        double settled = -1;
        for (std::size_t f = 0; f < y.t.size(); ++f) {
            if (f > 0) {
                ASSERT_LE(y.v[f], y.v[f - 1]) << "tile " << i << " only falls";
            }
            // Keeps the first frame within a hair of the rest height -0.13 and counts it from the
            // moment the track was built.
            if (settled < 0 && std::abs(y.v[f] + 0.13f) < 1e-5f) settled = y.t[f] - built;
        }
        ASSERT_GE(settled, 0) << "tile " << i << " came to rest";
        EXPECT_GE(settled, 0.5 - frame_time) << "tile " << i;
        EXPECT_LE(settled, 2.0 + frame_time) << "tile " << i;
        EXPECT_TRUE(y.holds(-0.13f, built + settled, built + 2.1)) << "tile " << i << " stays at rest";
        // Drops of 0.5 to 2 s end between frames 30 and 120, so tiles sharing one duration, or a
        // handful of them, could not give more than 30 different frames.
        settle_frames.insert(std::lround(settled * 60));
    }
    EXPECT_GT(settle_frames.size(), 30u) << "each tile draws its own duration";
}

TEST(Tiles, ATileReportsOnceThenItsTriggerVolumesAreOffEvenWhenNoGameTakesTheReport) {
    Game g;
    // There is no touch, so no game is running when the tile reports. The tile must switch itself
    // off without the game's help.
    g.run(0.1);
    // Two trigger volumes on one tile: spikes on one half, a landing on the other.
    engine::GameObject& tile = place_tile(g, "Turnspike", {0, -0.13f, 300});
    g.frame();
    auto& colliders = tile.get<game::platform>()->colliders;
    ASSERT_EQ(colliders.size(), 2u);
    auto& ball = g.ball().object();
    engine::GameObject* effect = tile.find_child("effect");
    ASSERT_FALSE(effect->active_self());

    const std::size_t sounds = g.count("sound");
    // The second volume is the landing half; the spiked one comes first.
    ball.set_position(colliders[1]->world_center());
    step_fixed(g);
    EXPECT_EQ(g.count("sound"), sounds + 1);
    for (engine::TriggerShape* c : colliders) EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(effect->active_self()) << "the landing effect shows";
    EXPECT_LT(glm::length(effect->position() - (ball.position() + engine::Vec3(0, 0.2f, 0))), 1e-5f);

    // Each half is entered afresh from far away, the tile being at z 300 and the ball brought back
    // to the origin in between. A volume still switched on would report again and add a sound.
    for (engine::TriggerShape* half : {colliders[0], colliders[1]}) {
        ball.set_position({0, 0, 0});
        g.run(0.1);
        ball.set_position(half->world_center());
        g.run(0.1);
    }
    EXPECT_EQ(g.count("sound"), sounds + 1) << "one report only";
    EXPECT_EQ(g.count("landing"), 0u) << "no game took the report";
    EXPECT_EQ(g.count("gameend"), 0u);
}

TEST(Tiles, ByTheTimeItsReportIsHandledATileIsSwitchedOffAndAPerfectTileHasLostItsMarker) {
    for (const char* kind : {"Normal", "Perfect"}) {
        // Filled in from inside the landing event, because a look after the frame could not tell
        // whether the tile was switched off before or after its report was handled.
        struct Seen {
            bool reported = false, triggers_off = false, marker_gone = false;
        } seen;
        std::vector<engine::TriggerShape*> triggers;
        engine::GameObject* marker = nullptr;
        Game g(only_kind(default_scene_json(), kind));
        listen(g, [&](std::string_view ev, const nlohmann::json&) {
            // Later landings belong to other tiles, so only the first is looked at.
            if (ev != "landing" || seen.reported) return;
            seen.reported = true;
            seen.triggers_off = std::none_of(triggers.begin(), triggers.end(), [](auto* c) { return c->enabled(); });
            seen.marker_gone = marker && marker->destroyed();
        });
        g.touch();
        const auto& row = g.map().platforms[1].subplatforms;
        // The listener holds these by reference, so they can be filled in after it is installed,
        // as long as that happens before the first landing. The ball is not steered and comes down
        // on the centre tile.
        triggers = row[1]->get<game::platform>()->colliders;
        auto* perfect = row[1]->get<game::platformperfect>();
        ASSERT_EQ(perfect != nullptr, std::string(kind) == "Perfect");
        // Kept apart from the tile's own pointer, which is null once the landing has been handled.
        if (perfect) marker = perfect->canvasobject;
        ASSERT_TRUE(g.run_until([&] { return g.count("landing") > 0; }, 3)) << kind;
        EXPECT_EQ(g.of("landing")[0].fields["type"], kind);
        EXPECT_TRUE(seen.triggers_off) << kind;
        if (!perfect) continue;
        EXPECT_TRUE(seen.marker_gone);
        EXPECT_EQ(perfect->canvasobject, nullptr);
        // Only the tile landed on loses its marker; its neighbours in the row keep theirs.
        for (int lane : {0, 2}) {
            auto* other = row[lane]->get<game::platformperfect>();
            ASSERT_NE(other->canvasobject, nullptr) << "lane " << lane;
            EXPECT_FALSE(other->canvasobject->destroyed()) << "lane " << lane;
        }
    }
}

// A tile placed at x moves along one axis between the values away and home. centre_look says which
// of its two bodies shows.
struct MoverCase {
    float x;
    int axis; // 0 x, 1 y
    float away, home;
    bool centre_look;
};

TEST(MovingTiles, EachLaneLeavesForASecondAndComesBackForThreeWhileTheMeterCountsDown) {
    Game g;
    g.run(0.1);
    const MoverCase cases[] = {
        {-5, 0, -10, -5, false},
        {0, 1, -5, 0, true},
        {5, 0, 10, 5, false},
        {2.5f, 0, -10, -5, false}, // not a lane: moves as lane 0 does, with the template's look
    };
    std::vector<engine::GameObject*> tiles;
    std::vector<std::function<float()>> probes;
    for (const MoverCase& c : cases) {
        engine::GameObject* tile = &place_tile(g, "Mover", {c.x, -0.13f, 300});
        tiles.push_back(tile);
        const int axis = c.axis;
        // Three probes for each tile: the coordinate that moves, the other of x and y, and the
        // meter. The checks read them back as tracks 3i, 3i + 1 and 3i + 2, so the order matters.
        probes.push_back([tile, axis] { return tile->position()[axis]; });
        probes.push_back([tile, axis] { return tile->position()[1 - axis]; });
        probes.push_back([tile] { return tile->get<game::movingplatform>()->meter->fill_amount; });
    }
    const double built = g.scene().time();
    // The first move starts within about 3 s and a full cycle takes 4.5 s, so 9 s also holds the
    // start of the second cycle.
    const auto tracks = record(g, 9, probes);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const MoverCase& c = cases[i];
        const Track& moving = tracks[3 * i];
        const Track& still = tracks[3 * i + 1];
        const Track& meter = tracks[3 * i + 2];
        // Where the tile was placed, which need not be its home: the centre tile starts at y -0.13
        // but comes back to 0, and the one at 2.5 comes back to -5.
        const float start = c.axis == 0 ? c.x : -0.13f;
        const double out = moving.leaves(start);
        ASSERT_GT(out, 0) << "tile at x " << c.x << " moved";
        EXPECT_GE(out - built, 2.1) << "x " << c.x;
        EXPECT_LE(out - built, 3.0 + 2 * frame_time) << "x " << c.x;
        EXPECT_TRUE(still.holds(still.v[0], built, built + 9)) << "x " << c.x << ": one coordinate only";
        EXPECT_TRUE(meter.holds(1, built, out)) << "x " << c.x << ": the template's fill until the first move";

        // Each tween begins and advances in one frame, so each phase may end a frame early.
        const double slack = 3 * frame_time;
        // From the first move a cycle is 0.25 s out, 1 s away, 0.25 s back and 3 s at home. With a
        // slack of 0.05 s the tile must be still from 0.30 to 1.20 and from 1.55 to 4.45.
        EXPECT_TRUE(moving.holds(c.away, out + 0.25 + slack, out + 1.25 - slack)) << "x " << c.x << " away";
        EXPECT_TRUE(moving.holds(c.home, out + 1.5 + slack, out + 4.5 - slack)) << "x " << c.x << " home";
        EXPECT_NEAR(moving.leaves(c.home, out + 1.5 + slack), out + 4.5, slack) << "x " << c.x << " next cycle";

        // One second away, three at home, each drained from just below full.
        EXPECT_NEAR(meter.at(meter.leaves(1, out)), 1 - 0.02f / 1, 1e-5f) << "x " << c.x;
        // 0.25 s of moving and half of the one-second stay, so half the fill is left.
        EXPECT_NEAR(meter.at(out + 0.75), 0.5f, 0.05f) << "x " << c.x;
        EXPECT_LT(meter.at(out + 1.25 - frame_time), 0.05f) << "x " << c.x;
        // The span starts after the first drain is over, so the largest value in it is the refill
        // for the stay at home.
        EXPECT_NEAR(meter.max_between(out + 1.3, out + 4.4), 1 - 0.02f / 3, 1e-5f) << "x " << c.x;
        // The stay at home starts at 1.5 s, so 1.5 s of its three have gone.
        EXPECT_NEAR(meter.at(out + 3.0), 0.5f, 0.03f) << "x " << c.x;
        EXPECT_LT(meter.at(out + 4.5 - frame_time), 0.02f) << "x " << c.x;

        EXPECT_EQ(tiles[i]->find_child("body")->active_self(), !c.centre_look) << "x " << c.x;
        EXPECT_EQ(tiles[i]->find_child("centrebody")->active_self(), c.centre_look) << "x " << c.x;
    }
}

TEST(MovingTiles, TilesOnTheTrackFindTheirLanes) {
    Game g(drawn_only(default_scene_json(), "Mover"));
    g.touch();
    const auto& row = g.map().platforms[12].subplatforms;
    const auto tracks = record(g, 4.5,
                               {[&] { return row[0]->position().x; }, [&] { return row[1]->position().y; },
                                [&] { return row[2]->position().x; }});
    // The recording takes in the arrival drop and tiles begin to move at different moments, so
    // only the far ends are compared. The drop comes from above and cannot disturb the centre
    // tile's lowest point.
    EXPECT_FLOAT_EQ(*std::min_element(tracks[0].v.begin(), tracks[0].v.end()), -10);
    EXPECT_FLOAT_EQ(*std::min_element(tracks[1].v.begin(), tracks[1].v.end()), -5);
    EXPECT_FLOAT_EQ(*std::max_element(tracks[2].v.begin(), tracks[2].v.end()), 10);
}

TEST(TurningTiles, EachTurnAddsHalfATurnOfYawAndTwoTurnsComeBackToTheStart) {
    Game g;
    g.run(0.1);
    engine::GameObject& tile = place_tile(g, "Turnspike", {0, -0.13f, 300});
    const double built = g.scene().time();
    const engine::Quat start = tile.rotation();
    const engine::Quat half = glm::angleAxis(glm::pi<float>(), engine::Vec3(0, 1, 0));
    engine::TriggerShape* spikes = tile.get<game::platform>()->colliders[0];
    // Taken before the first turn. The tile stands at x 0 and turns about its own middle, so half
    // a turn must flip the sign of this value.
    const float spikes_x = spikes->world_center().x;
    std::vector<double> t;
    std::vector<engine::Quat> q;
    std::vector<float> fill, spikes_at;
    engine::Image* meter = tile.get<game::turningplatform>()->meter;
    while (g.scene().time() < built + 8.5) {
        g.frame();
        t.push_back(g.scene().time());
        q.push_back(tile.rotation());
        fill.push_back(meter->fill_amount);
        spikes_at.push_back(spikes->world_center().x);
    }
    // Index of the first frame after the given time whose orientation differs from `from`, or
    // t.size() if there is none, which is why each result is asserted before it is used.
    auto first_turned = [&](engine::Quat from, double after) {
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] > after && !same_orientation(q[i], from)) return i;
        return t.size();
    };
    auto at = [&](double when) {
        // Stops at the last index, so a time past the recording still gives a valid reading.
        std::size_t i = 0;
        while (i + 1 < t.size() && t[i] < when) ++i;
        return i;
    };
    const std::size_t turn1 = first_turned(start, built);
    ASSERT_LT(turn1, t.size());
    const double first = t[turn1];
    EXPECT_GE(first - built, 1.6);
    EXPECT_LE(first - built, 3.0 + 2 * frame_time);
    EXPECT_FLOAT_EQ(fill[at(first - frame_time)], 1) << "the template's fill until the first turn";

    const double slack = 2 * frame_time;
    const engine::Quat after_one = q[at(first + 0.25 + slack)];
    EXPECT_TRUE(same_orientation(after_one, start * half));
    EXPECT_NEAR(spikes_at[at(first + 0.25 + slack)], -spikes_x, 1e-4) << "the spiked half swapped sides";
    // The turn takes 0.25 s and the meter then drains for 3 s, so it is half full 1.5 s after the
    // turn.
    EXPECT_NEAR(fill[at(first + 0.25 + 1.5)], 0.5f, 0.03f) << "the meter drains over three seconds";

    // The search starts once the first turn is over and compares with the orientation it left, so
    // frames of the first turn are not taken for the second.
    const std::size_t turn2 = first_turned(after_one, first + 0.25 + slack);
    ASSERT_LT(turn2, t.size());
    // 0.25 s of turning and 3 s of waiting lie between the starts of two turns.
    EXPECT_NEAR(t[turn2], first + 3.25, slack);
    EXPECT_TRUE(same_orientation(q[at(t[turn2] + 0.25 + slack)], start)) << "two turns come back to the start";
}

// Near the seam of a turning tile the ball's sphere reaches over both halves; the half
// under its centre decides, on either side of the seam, whichever way the tile is turned.
// Exactly on the seam the centre is over the half to the right (+x): one of them reports,
// never both and never neither.
TEST(TurningTiles, TheHalfUnderTheBallsCentreDecidesRightBesideTheSeam) {
    struct Case {
        float off_seam;             // the ball's centre across the lane from the seam, toward the safe half when > 0
        std::optional<bool> spiked; // unset: the half to the right of the seam decides
    };
    for (const Case c : {Case{0.0f, {}}, Case{0.1f, false}, Case{-0.1f, true}, Case{0.2f, false}, Case{-0.2f, true}}) {
        SCOPED_TRACE(c.off_seam);
        Game g;
        start_next_game(g);
        auto& ball = g.ball().object();
        g.scene().tweens().kill_target(&ball); // the hop holds, so only this tile can end it
        engine::GameObject& tile = place_tile(g, "Turnspike", {0, -0.13f, 300});
        g.frame();
        const auto& halves = tile.get<game::platform>()->colliders;
        ASSERT_EQ(halves.size(), 2u);
        const engine::Vec3 spikes = halves[0]->world_center(), safe = halves[1]->world_center();
        ASSERT_LT(0.25f, std::abs(spikes.x - safe.x)) << "two halves across the lane";
        // The seam lies midway between the centres of the halves. With spikes at x -1 and the safe
        // half at 1 it would be at 0, and an off_seam of 0.1 would put the ball at x 0.1, over the
        // safe half.
        const float seam = (spikes.x + safe.x) / 2, toward_safe = safe.x > spikes.x ? 1.0f : -1.0f;
        const engine::TriggerShape& contact = *g.ball().contact;
        // The sphere's centre need not be the ball's own position, so this difference is added to
        // put the sphere, not the object, over the chosen point.
        const engine::Vec3 offset = ball.position() - contact.world_center();
        const engine::Vec3 over{seam + c.off_seam * toward_safe, safe.y, safe.z};
        ASSERT_GT(contact.world_radius(), std::abs(c.off_seam)) << "the sphere reaches over the seam";

        // Down from above, onto the tile: the sphere meets both halves in one step.
        const std::size_t landings = g.count("landing"), ends = g.count("gameend");
        ball.set_position(over + offset + engine::Vec3(0, 6, 0));
        g.ball().contact->restart_sweep(); // a jump away from the track, not a path across it
        step_fixed(g);
        // The step before left the sphere 6 units higher, so this one brings it straight down onto
        // the tile.
        ball.set_position(over + offset);
        step_fixed(g);
        // For the case on the seam the answer depends on how the tile lies: the ball is spiked if
        // the spikes are on the +x side.
        if (c.spiked.value_or(spikes.x > safe.x)) {
            for (std::size_t i = landings; i < g.count("landing"); ++i)
                EXPECT_NE(g.of("landing")[i].fields["type"], "Turnspike") << "the safe half stood aside";
            ASSERT_EQ(g.count("gameend"), ends + 1);
            EXPECT_EQ(g.of("gameend").back().fields["reason"], "Spiked");
        } else {
            EXPECT_EQ(g.count("gameend"), ends);
            ASSERT_EQ(g.count("landing"), landings + 1);
            EXPECT_EQ(g.of("landing").back().fields["type"], "Turnspike");
        }
    }
}

// A tile destroyed in the middle of something: its tweens and routines go with it.
TEST(Tiles, ATileDestroyedMidwayStopsWithoutAnyFurtherEffect) {
    // `midway` turns true once the tile is in the middle of the named action, and that is the
    // moment it is destroyed.
    struct Case {
        const char* name;
        const char* kind;
        float y;
        bool routines; // the tile's own routines are running
        std::function<bool(engine::GameObject&)> midway;
    };
    const Case cases[] = {
        {"arrival drop", "Normal", 40, false, [](engine::GameObject& t) { return t.position().y < 30; }},
        {"moving out", "Mover", -0.13f, true,
         [](engine::GameObject& t) { return t.position().x < -6 && t.position().x > -9; }},
        {"moving meter", "Mover", -0.13f, true,
         [](engine::GameObject& t) { return t.get<game::movingplatform>()->meter->fill_amount < 0.6f; }},
        {"turning", "Turnspike", -0.13f, true,
         [](engine::GameObject& t) { return !same_orientation(t.rotation(), engine::identity_rotation, 0.05f); }},
        {"turning meter", "Turnspike", -0.13f, true,
         [](engine::GameObject& t) { return t.get<game::turningplatform>()->meter->fill_amount < 0.6f; }},
    };
    for (const Case& c : cases) {
        Game g;
        g.run(0.1);
        // At x -5 a Mover heads for -10, so x between -9 and -6 means it is on its way. A y of 40
        // leaves the whole drop to come; the other cases start at the rest height.
        engine::GameObject& tile = place_tile(g, c.kind, {-5, c.y, 300});
        ASSERT_TRUE(g.run_until([&] { return c.midway(tile); }, 8)) << c.name;
        const std::size_t routines = g.scene().scheduler().running_count();
        const std::size_t tweens = g.scene().tweens().active_count();
        // Counted before the tile goes, so that the total can be checked to fall by exactly this
        // many and other objects' tweens to run on.
        const std::size_t own_tweens = g.scene().tweens().active_count(&tile);
        g.scene().destroy(tile);
        // No frame has run since the destroy, so the destroy itself must have stopped the
        // routines. The Normal tile has none, and there the count must not fall.
        EXPECT_EQ(g.scene().scheduler().running_count() < routines, c.routines) << c.name;
        EXPECT_EQ(g.scene().tweens().active_count(), tweens - own_tweens) << c.name;
        g.run(5);
        // Any tween or routine left over would have had five seconds to act on the tile. Only
        // addresses are compared here, as the tile itself may no longer be read.
        for (const auto& o : g.scene().objects()) ASSERT_NE(o.get(), &tile) << c.name << ": freed";
    }
}

TEST(Tiles, ResetsAndSizeEffectsDestroyTilesInTheMiddleOfTheirCycles) {
    Game g(drawn_only(default_scene_json(), "Mover"));
    auto& m = g.manager();
    g.start_game();
    m.ballcollided("Large"); // every tile starts a scale tween
    g.run(0.1);
    g.map().destroyallplatforms();
    // With the track gone the ball has nothing to land on, so the game ends by itself when the hop
    // is over.
    ASSERT_TRUE(g.run_until([&] { return !m.gameactive; }, 4));
    EXPECT_EQ(g.of("gameend").back().fields["reason"], "Fell") << "the hop in the air found no tile";
    // The next resets destroy tiles that are still dropping, moving and draining their meters.
    for (double play : {3.0, 1.0}) {
        const std::size_t ends = g.count("gameend");
        start_next_game(g);
        g.run(play);
        // If the game already ended during play, the spikes are not needed. Either way each round
        // adds one end, which with the fall above makes the three counted below.
        if (g.count("gameend") == ends) m.ballcollided("Spiked");
        ASSERT_TRUE(g.run_until([&] { return !m.gameactive; }, 4));
    }
    const std::size_t landings = g.count("landing");
    start_next_game(g);
    g.run(1.5); // rows 1 to 3 are the start patterns' still tiles
    EXPECT_EQ(g.count("gameend"), 3u);
    EXPECT_GE(g.count("landing"), landings + 2) << "the new game plays on its new track";
    const auto& rows = g.map().platforms;
    ASSERT_GE(rows.size(), 26u);
    // Starts at 2 because each row is compared with the one before it. The start row stays while
    // rows behind the ball are removed, so the gap between indexes 0 and 1 can be more than 10.
    for (std::size_t k = 2; k < rows.size(); ++k)
        for (engine::GameObject* tile : rows[k].subplatforms) {
            EXPECT_FALSE(tile->destroyed());
            EXPECT_FLOAT_EQ(tile->position().z, rows[k - 1].subplatforms[0]->position().z + 10);
        }
}

} // namespace
} // namespace vorla::test
