// Changing the player's name from the menu: the name control opens the desktop text field,
// the entry is tested when it is done, and an accepted name is stored, shown and saved.
#include "board.h"
#include "device.h"

#include "backend/headless/script.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using platform::database::to_text;
using Lines = std::vector<std::string>;

enum class Finish { enter, escape, close_control };

struct Typing {
    const char* what;
    std::vector<std::string> typed; // text events, in order; "\b" is a backspace
    Finish finish;
    std::optional<std::string> stored; // the new name, or none for the old one kept
};

void PrintTo(const Typing& t, std::ostream* out) { *out << t.what; }

class NameEntry : public testing::TestWithParam<std::tuple<Backend, Typing>> {};

const Typing typings[] = {
    {"spaces only send nothing", {"   "}, Finish::enter, std::nullopt},
    {"an empty entry sends nothing", {}, Finish::enter, std::nullopt},
    {"leading and trailing spaces are kept", {"  Ann  "}, Finish::enter, "  Ann  "},
    {"cancel after typing keeps the old name", {"Bob"}, Finish::escape, std::nullopt},
    {"the close control cancels", {"Bob"}, Finish::close_control, std::nullopt},
    {"at most ten characters", {"ABCDEFGH", "IJKLMN"}, Finish::enter, "ABCDEFGHIJ"},
    {"ten characters, not bytes", {"ÅÅÅÅÅÅÅÅÅÅÅÅ"}, Finish::enter, "ÅÅÅÅÅÅÅÅÅÅ"},
    {"a comma is stored and shown whole", {"Ann,Lee"}, Finish::enter, "Ann,Lee"},
    {"backspace takes back a character", {"Annx", "\b"}, Finish::enter, "Ann"},
};

INSTANTIATE_TEST_SUITE_P(Typings, NameEntry,
                         testing::Combine(testing::Values(Backend::embedded, Backend::rest),
                                          testing::ValuesIn(typings)));

TEST_P(NameEntry, OnlyANameWithMoreThanSpacesIsStoredShownAndSaved) {
    const auto& [backend, typing] = GetParam();
    Board board(backend);
    Device d(board, DeviceOptions().with("highestscore", 33));
    d.settle();
    const std::string old_name = d.settings().get_string("username");
    d.client().notes.clear();

    d.press_name();
    ASSERT_TRUE(d.keyboard.is_open());
    for (const auto& text : typing.typed) text == "\b" ? d.keyboard.backspace() : d.keyboard.type(text);
    switch (typing.finish) {
    case Finish::enter: d.keyboard.enter(); break;
    case Finish::escape: d.keyboard.escape(); break;
    case Finish::close_control: d.scene().find("namebutton")->get<game::textinput>()->touchkeyboardtoclose(); break;
    }
    EXPECT_FALSE(d.keyboard.is_open());
    d.settle();

    const std::string name = typing.stored.value_or(old_name);
    EXPECT_EQ(d.settings().get_string("username"), name);
    EXPECT_EQ(d.ui().highscorename->text, name);
    EXPECT_EQ(to_text(OtherPlayers(board).record(d.userid()).child("Name").value()), name);
    if (!typing.stored) {
        EXPECT_TRUE(d.client().notes.empty());
        return;
    }
    EXPECT_EQ(d.client().count("update Vorla"), 1u);
    EXPECT_EQ(d.names(), Lines{name});
    EXPECT_EQ(d.scores(), Lines{"33"});
}

TEST(NameEntryWatchers, OpeningTwiceSubmitsOnceForEachWatcher) {
    Board board(Backend::embedded);
    Device d(board);
    d.settle();
    d.client().notes.clear();
    d.press_name();
    d.press_name(); // the first entry is dropped; both watchers follow the second
    d.keyboard.type("Kim");
    d.keyboard.enter();
    d.settle();
    EXPECT_EQ(d.settings().get_string("username"), "Kim");
    EXPECT_EQ(d.client().count("update Vorla"), 2u);
}

TEST(NameEntryWatchers, TheWatcherWaitsWhileTheEntryIsOpen) {
    Board board(Backend::embedded);
    Device d(board);
    d.settle();
    const std::string old_name = d.settings().get_string("username");
    d.press_name();
    d.keyboard.type("Kim");
    d.run(1);
    EXPECT_EQ(d.settings().get_string("username"), old_name);
    d.keyboard.enter();
    // Seen at the next fixed step (0.02 s).
    d.run(0.021);
    EXPECT_EQ(d.settings().get_string("username"), "Kim");
}

TEST(NameEntryScript, TheHeadlessScriptOpensTheNameControlAndTypes) {
    Board board(Backend::rest);
    auto script = headless::parse_script(
        "0.5 keyboard open\n0.7 keyboard done Zoe\n1.0 keyboard open\n1.2 keyboard cancel\n", "name script");
    // With a score, so the player is on the board's list.
    Device d(board, DeviceOptions().with("highestscore", 5).scripted(script));
    d.run(1.5);
    EXPECT_EQ(d.settings().get_string("username"), "Zoe");
    EXPECT_EQ(to_text(OtherPlayers(board).record(d.userid()).child("Name").value()), "Zoe");
    EXPECT_EQ(d.names(), Lines{"Zoe"});
    EXPECT_EQ(d.client().count("update Vorla"), 2u); // the first launch, then the name
}

} // namespace
} // namespace vorla::test
