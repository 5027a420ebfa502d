// Which kind of tile stands in each lane (weighted draws, drift, score levels, start
// patterns) and the temporary resizing of every tile.
#include "rules_fixture.h"

#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace vorla::game {

// The draws are private to the generator; the tests reach them through here.
class mapgenerator_probe {
public:
    // Takes the table by reference because a draw writes each participating entry's
    // chanceplacement, which the tests read back.
    static int draw(mapgenerator& m, std::vector<platformobjectsdata>& table) { return m.draw(table); }
    static int level(const mapgenerator& m) { return m.currentscorelevel(); }
    // The pattern is chosen from currentplatformid and the map is const here, so a test can set
    // the id and ask for one row at a time.
    static std::array<int, 3> start_ids(const mapgenerator& m) { return m.generatestartplatformids(); }
    static std::array<int, 3> row_ids(mapgenerator& m) { return m.generateplatformids(); }
};

} // namespace vorla::game

namespace vorla::test {
namespace {

using game::mapgenerator_probe;
using game::platformobjectsdata;
using Ids = std::array<int, 3>;

// An entry has no name in these tests: a draw returns its index in the table. With the default
// change of 0 the weight stays put however many rows are drawn.
platformobjectsdata entry(float chance, int requiredscore = 0, float change = 0) {
    platformobjectsdata e;
    e.chance = chance;
    e.requiredscore = requiredscore;
    e.change = change;
    return e;
}

TEST(KindSelection, WeightsTenAndThirtySplitTheDrawAtTenAndADrawOfExactlyFortyGivesZero) {
    Game g;
    g.run(0.1);
    // Seeds found by searching the generator for a first draw over 0..40 of exactly these
    // values; a twin generator checks each one before it is used.
    struct Case {
        float r;
        std::uint64_t seed;
        int expected;
    };
    // The running totals are 10 and 40, and a value must lie below a total to pick its entry. So
    // 10 is already past entry 0 and gives 1, while 40 is below neither total and falls back to 0.
    const Case cases[] = {
        {std::nextafter(10.0f, 0.0f), 21462691, 0},
        {10.0f, 8680498, 1},
        {std::nextafter(40.0f, 0.0f), 14315604, 1},
        {40.0f, 3138459, 0},
    };
    for (const Case& c : cases) {
        engine::Random twin(c.seed);
        // The exact comparison stops the test if the generator's sequence changes, since the seed
        // would then no longer reach the boundary it stands for.
        ASSERT_EQ(twin.range_float(0, 40), c.r) << "seed " << c.seed;
        std::vector<platformobjectsdata> table{entry(10), entry(30)};
        // Seeded right before the draw, because the scene has already been running and the chosen
        // value must be the next one taken.
        g.scene().random().seed(c.seed);
        EXPECT_EQ(mapgenerator_probe::draw(g.map(), table), c.expected) << "r = " << c.r;
        EXPECT_EQ(table[0].chanceplacement, 10);
        EXPECT_EQ(table[1].chanceplacement, 40);
    }
}

TEST(KindSelection, TheScoreLevelStepsBy130FromTheBetterOfTheStoredBestAndTheCurrentScore) {
    Game g;
    g.run(0.1);
    struct Case {
        int best, score, level;
    };
    // The larger of the two numbers is rounded down to a multiple of 130: 259 gives 130, 400 gives
    // 390, and a score of 390 beats a best of 120.
    const Case cases[] = {{0, 0, 0},     {129, 0, 0},   {130, 0, 130},   {259, 0, 130},
                          {400, 0, 390}, {0, 260, 260}, {120, 390, 390}, {520, 10, 520}};
    for (const Case& c : cases) {
        g.settings().set_int("highestscore", c.best);
        g.manager().score = c.score;
        EXPECT_EQ(mapgenerator_probe::level(g.map()), c.level) << c.best << " / " << c.score;
    }
}

TEST(KindSelection, AnEntryNeeding200TakesPartFromLevel260AndNeverBefore) {
    Game g;
    g.run(0.1);
    struct Case {
        int best;
        bool eligible;
        float placement; // of the entry needing 200, after the draws
    };
    // A skipped entry keeps the placement it had: 0 until it first takes part, so never picked.
    const Case cases[] = {{0, false, 0},    {200, false, 0},  {259, false, 0},
                          {260, true, 100}, {400, true, 100}, {100, false, 100}};
    // One table serves all the cases, so their order matters: the last one, back at level 0,
    // expects the placement of 100 (1 + 99) left by the case before it, and still no picks.
    std::vector<platformobjectsdata> table{entry(1), entry(99, 200)};
    for (const Case& c : cases) {
        g.settings().set_int("highestscore", c.best);
        std::map<int, int> picks;
        // Once eligible, the second entry holds 99 of the 100 weight, so 200 draws without it are
        // out of the question in practice.
        for (int i = 0; i < 200; ++i) ++picks[mapgenerator_probe::draw(g.map(), table)];
        EXPECT_EQ(table[1].chanceplacement, c.placement) << "best " << c.best;
        EXPECT_EQ(picks[1] > 0, c.eligible) << "best " << c.best;
    }
}

TEST(KindSelection, EveryDrawnRowDriftsEveryWeightWithinOneToOneHundred) {
    Game g;
    g.run(0.1);
    auto& map = g.map();
    // Two rows take 99.5 past the upper bound and 1.5 past the lower one, so these stop at 100 and
    // 1. The other table stays inside the bounds: 50 + 2 * 0.5 = 51 and 10 + 2 * 2 = 14.
    map.normalplatformobjects = {entry(99.5f, 0, 1), entry(1.5f, 0, -1)};
    map.allplatformobjects = {entry(50, 0, 0.5f), entry(10, 100000, 2)}; // the second is far above the level
    mapgenerator_probe::row_ids(map);
    mapgenerator_probe::row_ids(map);
    EXPECT_FLOAT_EQ(map.normalplatformobjects[0].chance, 100);
    EXPECT_FLOAT_EQ(map.normalplatformobjects[1].chance, 1);
    EXPECT_FLOAT_EQ(map.allplatformobjects[0].chance, 51);
    EXPECT_FLOAT_EQ(map.allplatformobjects[1].chance, 14);
    EXPECT_EQ(map.allplatformobjects[1].chanceplacement, 0) << "it drifted without taking part";
}

TEST(KindSelection, TheFirstThreeRowsAfterAResetCarryTheStartPatternsAndDrawNothing) {
    Game g;
    g.run(0.1);
    auto& map = g.map();
    // Rows 3 and 4 lie beyond the patterns, where the start function gives plain zeros.
    const Ids expected[] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {0, 0, 0}, {0, 0, 0}};
    for (int id = 0; id < 5; ++id) {
        map.currentplatformid = id;
        EXPECT_EQ(mapgenerator_probe::start_ids(map), expected[id]) << "row " << id;
    }

    g.touch();
    const auto rows = g.of("row");
    ASSERT_EQ(rows.size(), 25u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[k].fields["ids"].get<Ids>(), expected[k]) << "row " << k;
    // 22 drawn rows, so 22 drifts of every weight from its start.
    const nlohmann::json first = default_scene_json()["mapgenerator"]["normalplatformobjects"][0];
    float chance = first["chance"];
    // Clamped after every step and added one float at a time, as the map does it; a single 22-fold
    // addition could differ once a bound is reached.
    for (int row = 0; row < 22; ++row) chance = std::clamp(chance + first["change"].get<float>(), 1.0f, 100.0f);
    EXPECT_FLOAT_EQ(map.normalplatformobjects[0].chance, chance);
    // The drift works on chance alone, and startchance keeps the configured weight.
    EXPECT_FLOAT_EQ(map.normalplatformobjects[0].startchance, first["chance"].get<float>());
    // The loop above left the id at 4, so 25 after building 25 rows shows that it restarted from
    // 0.
    EXPECT_EQ(map.currentplatformid, 25);
}

TEST(KindSelection, TheNormalTableLaneIsUniformAndTheOtherTwoAreDrawnIndependently) {
    Game g(default_scene_json(), 99);
    g.run(0.1);
    auto& map = g.map();
    // The normal table always gives 1; the other table gives 0 or 2, half and half.
    map.normalplatformobjects = {entry(50, 100000), entry(50)};
    // This table cannot give 1, so a 1 in a row marks the lane that was filled from the normal
    // table.
    map.allplatformobjects = {entry(50), entry(50, 100000), entry(50)};
    const int rows = 3000;
    std::array<int, 3> normal_lane{};
    int others_equal = 0, zeros = 0;
    for (int i = 0; i < rows; ++i) {
        const Ids ids = mapgenerator_probe::row_ids(map);
        int lane = -1;
        for (int j = 0; j < 3; ++j)
            if (ids[j] == 1) lane = j;
        ASSERT_GE(lane, 0) << "row " << i;
        ++normal_lane[lane];
        const int a = ids[(lane + 1) % 3], b = ids[(lane + 2) % 3];
        EXPECT_TRUE(a != 1 && b != 1);
        others_equal += a == b;
        zeros += (a == 0) + (b == 0);
    }
    // The tolerances are over four standard deviations wide: about 26 for a lane count, 27 for the
    // equal pairs and 39 for the zeros.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(normal_lane[j], rows / 3.0, 120) << "lane " << j;
    // Two independent even draws agree half the time; one draw shared by both lanes would agree in
    // all 3000 rows.
    EXPECT_NEAR(others_equal, rows / 2.0, 150);
    EXPECT_NEAR(zeros, rows, 200);
}

// Every tile of every row, the start row included, at this local scale.
void expect_tiles_at(Game& g, float size, const std::string& when) {
    // A failed ASSERT leaves this helper, not the calling test, so one wrong tile reports once and
    // the test goes on.
    for (std::size_t k = 0; k < g.map().platforms.size(); ++k)
        for (engine::GameObject* tile : g.map().platforms[k].subplatforms) {
            const engine::Vec3 s = tile->local_scale();
            ASSERT_NEAR(s.x, size, 1e-5f) << when << ", row " << k;
            ASSERT_NEAR(s.y, 1, 1e-5f) << when << ", row " << k;
            ASSERT_NEAR(s.z, size, 1e-5f) << when << ", row " << k;
        }
}

// Both names are summed, so 1 means a single effect is running, whichever it is.
std::size_t size_routines(Game& g) {
    auto& s = g.scene().scheduler();
    return s.running_count(g.map(), "biggerplatformsroutine") + s.running_count(g.map(), "smallerplatformsroutine");
}

// Takes a point in scene time, while run takes a span. Checks can then be placed relative to a
// landing, whatever was run in between.
void run_to(Game& g, double t) { g.run(t - g.scene().time()); }

// In either order: each effect stops the other's routine, or the first one's restore would
// cut the second short.
TEST(SizeChanges, ASecondEffectReplacesTheFirstAndLastsAFullDurationFromItsOwnLanding) {
    struct Order {
        const char* first;
        float first_size;
        const char* second;
        float second_size;
    };
    for (const Order o : {Order{"Large", 1.3f, "Small", 0.8f}, Order{"Small", 0.8f, "Large", 1.3f}}) {
        SCOPED_TRACE(std::string(o.first) + " then " + o.second);
        Game g(all_normal(default_scene_json()));
        g.start_game();
        auto& m = g.manager();
        // The times below are laid out around this duration and would miss the ends of the effects
        // with another one.
        ASSERT_FLOAT_EQ(m.platformsizeduration, 5);
        m.ballcollided(o.first);
        const double first = g.scene().time();
        // Long enough for the tiles to finish their tween to the new size.
        g.run(0.25);
        expect_tiles_at(g, o.first_size, "after the first");
        run_to(g, first + 2);
        m.ballcollided(o.second);
        const double second = g.scene().time();
        g.run(0.25);
        expect_tiles_at(g, o.second_size, "after the second");
        EXPECT_EQ(size_routines(g), 1u);
        // The second landing came about 2 seconds after the first, so its effect ends near first +
        // 7. At first + 5.5 the first effect's own end, at 5, is past.
        run_to(g, first + 5.5);
        expect_tiles_at(g, o.second_size, "after the first effect would have ended");
        run_to(g, second + 4.95);
        expect_tiles_at(g, o.second_size, "just before the second ends");
        run_to(g, second + 5.25);
        expect_tiles_at(g, 1, "after the second ended");
        EXPECT_EQ(size_routines(g), 0u);
        // With no game over in between, the return to size 1 is the routine's work and not that of
        // a reset.
        EXPECT_EQ(g.count("gameend"), 0u);
    }
}

TEST(SizeChanges, AResetDuringAnEffectLeavesNoRoutineAndNoLaterRestore) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    auto& m = g.manager();
    m.ballcollided("Large");
    const double large = g.scene().time();
    // This landing ends the game while the size routine is still waiting to restore.
    m.ballcollided("Spiked");
    ASSERT_TRUE(g.run_until([&] { return !m.gameactive; }, 3));
    g.touch();
    EXPECT_EQ(size_routines(g), 0u);
    EXPECT_EQ(g.map().platformsize, engine::Vec3(1));
    g.run(0.25);
    expect_tiles_at(g, 1, "after the reset");

    // The new effect must not end by itself before the last check, or its own restore would look
    // like that of the cancelled one, due at large + 5.
    m.platformsizeduration = 100;
    ASSERT_TRUE(g.run_until([&] { return g.count("hop") > 1; }, 3));
    m.ballcollided("Small");
    run_to(g, large + 6);
    expect_tiles_at(g, 0.8f, "when the cancelled effect would have restored");
}

TEST(SizeChanges, TilesBuiltDuringAnEffectTakeItsScaleAtOnceAndTheStartRowResizesToo) {
    Game g(all_normal(default_scene_json()));
    g.start_game();
    auto& m = g.manager();
    m.ballcollided("Large");
    // Checked before any frame runs: the new row is built at the effect's size, while rows already
    // standing wait for the tween.
    for (engine::GameObject* tile : g.map().platforms.back().subplatforms)
        EXPECT_EQ(tile->local_scale(), engine::Vec3(1.3f, 1, 1.3f)) << "the row the landing added";
    EXPECT_EQ(g.map().platforms[0].subplatforms[0]->local_scale(), engine::Vec3(1)) << "still to be tweened";
    g.run(0.25);
    for (engine::GameObject* tile : g.map().platforms[0].subplatforms)
        EXPECT_EQ(tile->local_scale(), engine::Vec3(1.3f, 1, 1.3f)) << "the start row";
    // A plain landing adds a row but does not end the effect, so that row is built large too.
    m.ballcollided("Normal");
    for (engine::GameObject* tile : g.map().platforms.back().subplatforms)
        EXPECT_EQ(tile->local_scale(), engine::Vec3(1.3f, 1, 1.3f)) << "a row added later in the effect";
}

} // namespace
} // namespace vorla::test
