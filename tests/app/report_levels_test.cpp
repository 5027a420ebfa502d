// The balance report counts each landing at the score level its row was built at: rows are
// built a whole track ahead of the ball, so the level may have moved on by the landing.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorla::test {
namespace {

int level_of(int score) { return score / 130 * 130; }

TEST(BalanceReport, CountsALandingAtTheLevelItsRowWasBuiltAt) {
    headless::RunOptions run;
    run.autopilot = true;
    run.games = 1;
    run.skill = *headless::BotSkill::parse("expert");
    Game g(default_scene_json(), 7, {}, std::move(run));
    g.runner().run();

    // A row is built right after a landing has scored (or at the reset, at 0): at the score
    // the next landing or the game end reports. The store's best is 0 in a fresh store.
    std::map<int, int> built_at; // row index since the reset -> level
    std::map<int, std::map<std::string, std::uint64_t>> expected;
    bool landed = false;      // since the reset
    std::vector<int> pending; // rows built since the last landing
    int differs = 0;
    auto settle = [&](int score) {
        for (int index : pending) built_at[index] = level_of(score);
        pending.clear();
    };
    for (const Event& e : g.events) {
        if (e.ev == "row") {
            const int index = e.fields["index"].get<int>();
            if (index == 0) landed = false;
            if (landed) pending.push_back(index);
            else built_at[index] = 0;
        } else if (e.ev == "landing") {
            const int score = e.fields["score"].get<int>();
            settle(score);
            landed = true;
            const int level = built_at.at(e.fields["row"].get<int>() - 1);
            ++expected[level][e.fields["type"].get<std::string>()];
            differs += level != level_of(score);
        } else if (e.ev == "gameend") {
            settle(e.fields["score"].get<int>());
        }
    }
    ASSERT_EQ(g.runner().totals().games(), 1u);
    // The game climbed past a level, and some landing's row was built at a lower level than
    // the game had when it landed there: the case a landing-time count gets wrong.
    ASSERT_GE(expected.size(), 2u);
    ASSERT_GT(differs, 0);
    EXPECT_EQ(g.runner().totals().landings(), expected);
}

} // namespace
} // namespace vorla::test
