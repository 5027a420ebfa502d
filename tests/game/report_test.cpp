// The balance report's figures from a known batch of games.
#include "app/headless/report.h"

#include <gtest/gtest.h>

namespace vorla::headless {
namespace {

// Each landing pairs the level's score with the kind of tile landed on.
GameRecord game(const char* reason, int score, double seconds, std::vector<std::pair<int, std::string>> landings = {}) {
    GameRecord g;
    g.reason = reason;
    g.score = score;
    // Both times carry the same 2.5 s offset, so a game's length is `ended` less `started`, not
    // `ended` alone.
    g.started = 2.5;
    g.ended = 2.5 + seconds;
    g.landings = std::move(landings);
    return g;
}

TEST(BalanceReport, SumsUpScoresReasonsLengthsAndKindsByLevel) {
    const std::vector<GameRecord> games = {
        game("Fell", 40, 4, {{0, "Normal"}, {0, "Booster"}}),
        game("Spiked", 150, 12, {{0, "Normal"}, {130, "Normal"}, {130, "Spiked"}}),
        game("Time Out", 260, 20),
        game("Spiked", 90, 8),
    };
    const std::string text = report_text(games);
    EXPECT_NE(text.find("Balance report: 4 games"), std::string::npos);
    // (40 + 150 + 260 + 90) / 4 = 135, and the lowest score is the fallen game's 40.
    EXPECT_NE(text.find("mean 135   min 40"), std::string::npos) << text;
    EXPECT_NE(text.find("max 260"), std::string::npos);
    EXPECT_NE(text.find("Spiked          2  50.0%"), std::string::npos) << text;
    EXPECT_NE(text.find("Time Out        1  25.0%"), std::string::npos) << text;
    // Scores 40 and 90 share the first band of a hundred, two games of four; 150 and 260 each fall
    // in a band of their own.
    EXPECT_NE(text.find("0-99         2  50.0%  ####"), std::string::npos) << text;
    // Level 130 had two landings, one of them spiked.
    EXPECT_NE(text.find("     130        2"), std::string::npos) << text;
    EXPECT_NE(text.find("50.0%"), std::string::npos);

    const std::string svg = score_chart_svg(games);
    // rfind from position 0 can match only at the very start, so this asks that the text begins
    // with the tag.
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("Scores of 4 games"), std::string::npos);
    EXPECT_NE(svg.find("<title>200-299: 1</title>"), std::string::npos);
}

TEST(BalanceReport, NoGamesStillMakesAReport) {
    // The whole text is compared: an empty batch gives the heading and a blank line, with no mean
    // or percentages to work out from zero games.
    EXPECT_EQ(report_text({}), "Balance report: 0 games\n\n");
    EXPECT_EQ(score_chart_svg({}).rfind("<svg", 0), 0u);
}

} // namespace
} // namespace vorla::headless
