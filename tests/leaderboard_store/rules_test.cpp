/*
 * Checks the text, name, score, id, segment, token and path rules at their edges: the last value
 * that passes beside the first that fails. The `_problem` functions give something that tests true
 * when there is a problem, so `EXPECT_FALSE` means accepted there, while the `is_` functions
 * answer true for a good value. Paths are parsed into a variant, and the test tells the outcomes
 * apart by which alternative it holds.
 */
#include "leaderboard_store/rules.h"
#include "leaderboard_store/tree_path.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::leaderboard_store;
namespace {

TEST(TextCheck, AcceptsWellFormedTextAndNamesWhatIsWrong) {
    struct Case {
        std::string text;
        TextCheck expected;
    };
    // The text with a zero byte is built with an explicit length of 3, because a plain literal
    // would end at the zero and pass as "a".
    const std::vector<Case> cases = {
        {"", TextCheck::ok},
        {"G-12345", TextCheck::ok},
        {"Zoë 名前 🎮", TextCheck::ok},
        {"\xF4\x8F\xBF\xBF", TextCheck::ok},           // U+10FFFF
        {"\xC3\x28", TextCheck::invalid_utf8},         // bad continuation
        {"\xC0\xAF", TextCheck::invalid_utf8},         // overlong '/'
        {"\xE0\x80\xAF", TextCheck::invalid_utf8},     // overlong, 3 bytes
        {"\xED\xA0\x80", TextCheck::invalid_utf8},     // surrogate
        {"\xF4\x90\x80\x80", TextCheck::invalid_utf8}, // past U+10FFFF
        {"abc\xE2\x82", TextCheck::invalid_utf8},      // cut short
        {"\xFF", TextCheck::invalid_utf8},
        {std::string("a\0b", 3), TextCheck::control_character},
        {"tab\there", TextCheck::control_character},
        {"del\x7F", TextCheck::control_character},
        {"c1\xC2\x85", TextCheck::control_character}, // U+0085
    };
    for (const auto& c : cases) EXPECT_EQ(check_text(c.text), c.expected) << c.text;
}

TEST(Rules, NamesUpToSixtyFourBytes) {
    EXPECT_FALSE(rules::name_problem(std::string(64, 'x')));
    EXPECT_TRUE(rules::name_problem(std::string(65, 'x')));
    std::string e_acute = "\xC3\xA9"; // two bytes: the limit counts bytes, not letters
    std::string thirty_two, thirty_three;
    // 32 letters of 2 bytes are 64 bytes and pass; the 33rd makes 66 and fails, though 33 letters
    // are far below 64.
    for (int i = 0; i < 32; ++i) thirty_two += e_acute;
    thirty_three = thirty_two + e_acute;
    EXPECT_FALSE(rules::name_problem(thirty_two));
    EXPECT_TRUE(rules::name_problem(thirty_three));
    // Only four bytes long, so the unfinished sequence at the end is what gets it refused.
    EXPECT_TRUE(rules::name_problem("abc\xC3"));
    EXPECT_FALSE(rules::name_problem("Ann, the 2nd"));
}

TEST(Rules, ScoresAreTheNegatedThirtyTwoBitRange) {
    EXPECT_FALSE(rules::score_problem(0));
    // The accepted range runs from -2147483648 to 0, so one step outside at each end must be a
    // problem. The argument has to be wider than 32 bits for the lower step to be expressible.
    EXPECT_FALSE(rules::score_problem(-2147483648LL));
    EXPECT_TRUE(rules::score_problem(1));
    EXPECT_TRUE(rules::score_problem(-2147483649LL));
}

TEST(Rules, IdsSegmentsAndTokensKeepToTheUrlSafeAlphabet) {
    EXPECT_TRUE(rules::is_player_id("-Nabc_DEF0123456789z"));
    EXPECT_FALSE(rules::is_player_id("-Nabc_DEF0123456789")); // 19
    EXPECT_FALSE(rules::is_player_id("-Nabc_DEF0123456789z."));
    // This one has the right length of 20, so it is the dots and the slash that fail it.
    EXPECT_FALSE(rules::is_player_id("../abc_DEF0123456789"));
    EXPECT_TRUE(rules::is_safe_segment("Vorla"));
    EXPECT_FALSE(rules::is_safe_segment(""));
    EXPECT_FALSE(rules::is_safe_segment(".."));
    EXPECT_FALSE(rules::is_safe_segment(std::string(65, 'a')));
    EXPECT_TRUE(rules::is_token_shaped(std::string(64, 'f')));
    EXPECT_FALSE(rules::is_token_shaped(std::string(31, 'f')));
    // 41 characters lie between the refused 31 and the accepted 64, which leaves the space as the
    // reason.
    EXPECT_FALSE(rules::is_token_shaped(std::string(40, 'f') + " "));
}

TEST(TreePath, TellsRecordsFromCollectionsFromBadAndUnknownPaths) {
    EXPECT_EQ(std::get<CollectionPath>(parse_tree_path("Vorla/Users")).app, "Vorla");
    auto record = std::get<RecordPath>(parse_tree_path("My-Game_2/Users/-Nabc_DEF0123456789z"));
    EXPECT_EQ(record.app, "My-Game_2");
    EXPECT_EQ(record.id, "-Nabc_DEF0123456789z");
    // A last segment under Users that is not a player id makes the path bad, not unknown; unknown
    // is kept for well-formed segments that lead to nothing served.
    for (auto bad : {"", "/Vorla/Users", "Vorla//Users", "Vorla/Users/", "Vorla/../Users", "Vorla/Users/short",
                     "Vo rla/Users", "Vorla/Users/-Nabc_DEF0123456789%"})
        EXPECT_TRUE(std::holds_alternative<BadPath>(parse_tree_path(bad))) << bad;
    for (auto unknown : {"Vorla", "Vorla/Scores", "Vorla/Users/-Nabc_DEF0123456789z/Name"})
        EXPECT_TRUE(std::holds_alternative<UnknownPath>(parse_tree_path(unknown))) << unknown;
}

} // namespace
} // namespace vorla::test
