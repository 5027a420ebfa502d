// The balance report's figures from a known batch of games, kept as running totals.
#include "app/headless/report.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::headless;
namespace {

// Builds one small batch of finished games and landings and checks the text report, the SVG chart
// and the percentiles worked out from it. Games and landings are added to the totals separately;
// the totals hold counts per distinct value, and the report functions read only those. The
// expected numbers are worked out by hand from the batch, so a change to it means new figures in
// the tests that read it.
GameRecord game(const char* reason, int score, double seconds, const char* skill = "player") {
    GameRecord g;
    g.reason = reason;
    g.score = score;
    // A start other than 0 shows that a game's length is taken as ended minus started, not as
    // ended alone.
    g.started = 2.5;
    g.ended = 2.5 + seconds;
    g.skill = skill;
    return g;
}

BalanceTotals four_games() {
    BalanceTotals totals;
    totals.add_landing(0, "Normal");
    totals.add_landing(0, "Booster");
    totals.add_game(game("Fell", 40, 4, "blind"));
    totals.add_landing(0, "Normal");
    totals.add_landing(130, "Normal");
    totals.add_landing(130, "Spiked");
    totals.add_game(game("Spiked", 150, 12, "blind"));
    totals.add_game(game("Time Out", 260, 20, "expert"));
    totals.add_game(game("Spiked", 90, 8, "expert"));
    return totals;
}

TEST(BalanceReport, SumsUpScoresReasonsLengthsAndKindsByLevel) {
    const std::string text = report_text(four_games());
    EXPECT_NE(text.find("Balance report: 4 games"), std::string::npos);
    // Sorted scores are 40, 90, 150, 260. p25 sits at position 0.25 * 3 = 0.75, so 40 + 0.75 * 50
    // = 77.5, printed as 78; p75 is 150 + 0.25 * 110 = 177.5, printed as 178.
    EXPECT_NE(text.find("mean 135   min 40   p25 78   median 120   p75 178"), std::string::npos) << text;
    EXPECT_NE(text.find("max 260"), std::string::npos);
    EXPECT_NE(text.find("Spiked          2  50.0%"), std::string::npos) << text;
    EXPECT_NE(text.find("Time Out        1  25.0%"), std::string::npos) << text;
    EXPECT_NE(text.find("0-99         2  50.0%  ####"), std::string::npos) << text;
    // Lengths 4, 8, 12, 20: p90 is at position 2.7, so 12 + 0.7 * 8 = 17.6, printed as 18.
    EXPECT_NE(text.find("median 10   p90 18   max 20"), std::string::npos) << text;
    // Level 130 had two landings, one of them spiked.
    EXPECT_NE(text.find("     130        2"), std::string::npos) << text;

    const std::string svg = score_chart_svg(four_games());
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("Scores of 4 games"), std::string::npos);
    EXPECT_NE(svg.find("<title>200-299: 1</title>"), std::string::npos);
}

TEST(BalanceReport, ShowsFatesAndTheMedianLengthOfEachSkillLevel) {
    const std::string text = report_text(four_games());
    // The blind games lasted 4 and 12 s, so their median is 8 s.
    EXPECT_NE(text.find("blind                 2    50.0%    50.0%      0.0%           8 s"), std::string::npos)
        << text;
    EXPECT_NE(text.find("expert                2     0.0%    50.0%     50.0%          14 s"), std::string::npos)
        << text;
}

// Batches split over threads merge to the totals of one batch, and the totals stay the
// size of what differs, not of how many games there were.
TEST(BalanceReport, MergedAndRepeatedGamesGiveTheSameFiguresWithoutKeepingTheGames) {
    BalanceTotals one = four_games(), twice = four_games();
    twice.merge(four_games());
    EXPECT_EQ(twice.games(), 8u);
    // The 4 games it starts with plus 10000 * 4 give 40004, while the map of scores keeps its four
    // keys.
    for (int i = 0; i < 10000; ++i) one.merge(four_games());
    EXPECT_EQ(one.games(), 40004u);
    EXPECT_EQ(one.scores().size(), 4u) << "one count per distinct score";
    EXPECT_EQ(one.all().lengths.size(), 4u);
    EXPECT_EQ(percentile(one.scores(), 0.5), percentile(twice.scores(), 0.5));
    EXPECT_EQ(one.landings().at(130).at("Spiked"), 10001u);
}

TEST(BalanceReport, PercentilesInterpolateAsOverTheSortedValues) {
    const BalanceTotals::Counts counts{{10, 1}, {20, 2}, {40, 1}}; // 10 20 20 40
    EXPECT_EQ(percentile(counts, 0), 10);
    EXPECT_EQ(percentile(counts, 0.5), 20);
    // Position 0.9 * 3 = 2.7 lies between the second 20 and the 40, which gives 34.
    EXPECT_DOUBLE_EQ(percentile(counts, 0.9), 20 + 20 * 0.7);
    EXPECT_EQ(percentile(counts, 1), 40);
    EXPECT_EQ(percentile({}, 0.5), 0);
}

TEST(BalanceReport, LevelsWhereEveryKindIsInShareOneRow) {
    const std::string text = report_text(four_games(), 130);
    // The second argument folds level 130 and up into one row; level 0 lies below it and keeps its
    // own.
    EXPECT_NE(text.find("    130+        2"), std::string::npos) << text;
    EXPECT_NE(text.find("       0        3"), std::string::npos) << text;
}

TEST(BalanceReport, NoGamesStillMakesAReport) {
    EXPECT_EQ(report_text({}), "Balance report: 0 games\n\n");
    EXPECT_EQ(score_chart_svg({}).rfind("<svg", 0), 0u);
}

} // namespace
} // namespace vorla::test
