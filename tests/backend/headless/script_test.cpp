// Headless scripts: every line form, comments, order, and errors with their line number.
#include "backend/headless/script.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::headless;
namespace {

using K = ScriptEvent::Kind;

TEST(Script, ReadsEveryKindOfLineInTimeOrder) {
    // The drag at 2.5 s stands before the press at 1 s, so the result has to be sorted by time,
    // not left in file order. One line ends in a carriage return, which must not become part of
    // its last word.
    const auto events = parse_script("# a comment line\n"
                                     "2.5 drag -40   # steer left\n"
                                     "1 down\n"
                                     "3 key back\n"
                                     "4 focus lost\n"
                                     "4.5 focus gained\n"
                                     "5 keyboard open\n"
                                     "6 keyboard done  Ann, the #1\n"
                                     "7 keyboard cancel\n"
                                     "8 autopilot on\n"
                                     "9 autopilot off\r\n"
                                     "\n",
                                     "s");
    const K kinds[] = {K::Down,         K::Drag,         K::Back,           K::FocusLost,   K::FocusGained,
                       K::KeyboardOpen, K::KeyboardDone, K::KeyboardCancel, K::AutopilotOn, K::AutopilotOff};
    ASSERT_EQ(events.size(), std::size(kinds));
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].kind, kinds[i]) << i;
    EXPECT_DOUBLE_EQ(events[0].seconds, 1.0);
    EXPECT_FLOAT_EQ(events[1].dx, -40);
    EXPECT_EQ(events[1].line, 2);
    // One space after "done" separates the name; the second belongs to it. Elsewhere # starts a
    // comment.
    EXPECT_EQ(events[6].text, " Ann, the #1") << "the name is kept as typed, spaces and # included";
}

TEST(Script, ABadLineIsReportedWithItsNumber) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 down\nsoon down\n", "s:2: \"soon\" is not a time in seconds"},
        {"1 jump\n", "s:1: unknown command \"jump\""},
        {"1 drag left\n", "s:1: drag needs a horizontal distance in pixels"},
        {"1 focus maybe\n", "s:1: unknown command \"focus maybe\""},
        {"1 down twice\n", "s:1: unexpected \"twice\""},
        {"-1 down\n", "s:1: \"-1\" is not a time in seconds"},
    };
    for (const auto& c : cases) {
        try {
            parse_script(c.text, "s");
            // Reached when parse_script() returns normally, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace vorla::test
