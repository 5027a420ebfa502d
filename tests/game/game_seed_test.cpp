// Each game draws its own seed when it starts, so a game plays the same whatever the
// session played before it.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

// The rows the game's reset built: the track it is played on.
std::vector<nlohmann::json> rows_of_game(Game& g) {
    std::vector<nlohmann::json> rows;
    for (const Event& e : g.of("row")) rows.push_back(e.fields["ids"]);
    return rows;
}

// Touches, steers off the track and plays until the game has ended.
void play_one(Game& g) {
    g.touch();
    g.drag(200);
    ASSERT_TRUE(g.run_until([&] { return g.count("gameend") > 0; }, 60));
    ASSERT_TRUE(g.run_until([&] { return !g.manager().gameactive; }, 5));
}

TEST(GameSeed, EachGameDrawsItsOwnAndTheSameSeedBuildsTheSameTrack) {
    std::uint64_t seed = 0;
    std::vector<nlohmann::json> track;
    { // one game at a time on a thread: the controllers' single instances are per thread
        Game first(default_scene_json(), 11);
        first.run(0.5);
        first.touch();
        first.run(0.1);
        seed = first.manager().gameseed;
        track = rows_of_game(first);
    }
    ASSERT_GT(track.size(), 20u);

    // Another session plays a game of its own, then gets that seed for its second game.
    Game later(default_scene_json(), 99);
    later.run(0.5);
    play_one(later);
    ASSERT_NE(later.manager().gameseed, seed);
    later.events.clear();
    later.session().context().seeds.give(seed);
    later.touch();
    later.run(0.1);
    EXPECT_EQ(later.manager().gameseed, seed);
    EXPECT_EQ(rows_of_game(later), track);
}

TEST(GameSeed, GamesOfOneSessionHaveDifferentSeeds) {
    Game g(default_scene_json(), 5);
    g.run(0.5);
    std::vector<std::uint64_t> seeds;
    for (int i = 0; i < 3; ++i) {
        play_one(g);
        seeds.push_back(g.manager().gameseed);
    }
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_NE(seeds[1], seeds[2]);
    EXPECT_NE(seeds[0], seeds[2]);
}

} // namespace
} // namespace vorla::test
