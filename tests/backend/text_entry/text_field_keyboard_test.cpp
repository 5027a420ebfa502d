// The desktop's text field: what it accepts, what it shows in the scene, and how an entry ends.
#include "backend/text_entry/text_field_keyboard.h"
#include "backend/text_entry/utf8_text.h"
#include "engine/scene.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using platform::KeyboardStatus;
using text_entry::TextFieldKeyboard;

// Each row appends `input` to `before` and compares the whole result, so it proves both what is
// dropped and that the characters around it survive. Malformed bytes vanish without a replacement
// character and without ending the append: the overlong row still yields both x and y.
TEST(TextFieldCharacters, AppendsPrintableCodePointsUpToTheLimit) {
    struct Case {
        const char* what;
        std::string before, input;
        std::size_t limit;
        std::string after;
    };
    // A limit of 0 means no limit. The control row is split into adjacent literals because a hex
    // escape takes every hex digit after it: \x7f followed directly by d would be read as one
    // escape, \x7fd.
    const Case cases[] = {
        {"plain", "", "Ann", 10, "Ann"},
        {"cut at the limit", "", "ABCDEFGHIJKLMN", 10, "ABCDEFGHIJ"},
        {"the limit counts code points", "", "ÅÅÅÅÅÅÅÅÅÅÅÅ", 10, "ÅÅÅÅÅÅÅÅÅÅ"},
        {"a four-byte character is one", "abcdefghi", "😀😀", 10, "abcdefghi😀"},
        {"full already", "ABCDEFGHIJ", "K", 10, "ABCDEFGHIJ"},
        {"no limit", "", "ABCDEFGHIJKLMN", 0, "ABCDEFGHIJKLMN"},
        {"control characters dropped", "",
         "a\nb\tc\x7f"
         "d\xC2\x85"
         "e",
         0, "abcde"},
        {"a cut sequence dropped", "", "a\xC3", 0, "a"},
        {"overlong form dropped", "", "\xC0\xAFx\xE0\x80\xAFy", 0, "xy"},
        {"surrogate dropped", "", "\xED\xA0\x80z", 0, "z"},
        {"stray continuation dropped", "", "\x80\xBFq", 0, "q"},
        {"past U+10FFFF dropped", "", "\xF4\x90\x80\x80w", 0, "w"},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        const std::size_t added = text_entry::append_characters(text, c.input, c.limit);
        EXPECT_EQ(text, c.after) << c.what;
        // The return value counts the code points really added, not bytes and not the input's
        // length: nine letters and then two emoji under a limit of 10 give 1.
        EXPECT_EQ(added, text_entry::character_count(c.after) - text_entry::character_count(c.before)) << c.what;
    }
}

// Going back a single byte would leave a broken character: å takes two bytes and the emoji four.
// Empty text stays empty.
TEST(TextFieldCharacters, EraseTakesTheWholeLastCodePoint) {
    for (auto [before, after] : {std::pair<std::string, std::string>{"Aå", "A"}, {"a😀", "a"}, {"ab", "a"}, {"", ""}}) {
        std::string text = before;
        text_entry::erase_last_character(text);
        EXPECT_EQ(text, after) << before;
    }
}

platform::KeyboardOptions name_options(std::string initial = {}) {
    platform::KeyboardOptions options;
    options.text = std::move(initial);
    options.character_limit = 10;
    return options;
}

class TextField : public testing::Test {
protected:
    engine::Text& shown(const char* name) {
        engine::GameObject* object = scene.find(name);
        EXPECT_NE(object, nullptr) << name;
        return *object->get<engine::Text>();
    }

    engine::Scene scene;
    // The field is given the scene's address, so it is declared after the scene: members are
    // destroyed in reverse order, and the scene outlives the field.
    TextFieldKeyboard keyboard{&scene};
};

TEST_F(TextField, ShowsTheTypedTextWhileOpenAndGoesWhenDone) {
    auto entry = keyboard.open(name_options());
    ASSERT_NE(scene.find("textfield"), nullptr);
    EXPECT_EQ(entry->status(), KeyboardStatus::Visible);
    keyboard.type("Ann");
    keyboard.type("é");
    // One backspace removes both bytes of é, which brings the counter back to 3/10.
    keyboard.backspace();
    EXPECT_EQ(shown("textfieldtext").text, "Ann|");
    EXPECT_EQ(shown("textfieldcounter").text, "3/10");
    EXPECT_EQ(keyboard.text(), "Ann");

    keyboard.enter();
    EXPECT_EQ(entry->status(), KeyboardStatus::Done);
    EXPECT_EQ(entry->text(), "Ann");
    EXPECT_FALSE(keyboard.is_open());
    EXPECT_EQ(scene.find("textfield"), nullptr);
    // A closed entry takes nothing more.
    keyboard.type("x");
    // Escape cancels an open entry, but one that is Done must stay Done.
    keyboard.escape();
    EXPECT_EQ(entry->text(), "Ann");
    EXPECT_EQ(entry->status(), KeyboardStatus::Done);
}

// A browser's text box reports its whole text; the field keeps only what typing would.
TEST_F(TextField, ReplacedTextKeepsTheCharactersAndTheLimitOfTypedText) {
    auto entry = keyboard.open(name_options("Old"));
    // The new text takes the place of Old instead of following it. The tab is dropped and doesn't
    // use up the limit, so the ten code points run up to the S: Zoë, Quinn, the hyphen and S are 3
    // + 5 + 1 + 1.
    keyboard.replace("Zoë\tQuinn-Smith-Jones");
    EXPECT_EQ(keyboard.text(), "ZoëQuinn-S");
    EXPECT_EQ(shown("textfieldtext").text, "ZoëQuinn-S|");
    keyboard.replace("");
    EXPECT_EQ(keyboard.text(), "");
    keyboard.replace("Ada");
    keyboard.enter();
    keyboard.replace("Late");
    EXPECT_EQ(entry->text(), "Ada");
    EXPECT_EQ(entry->status(), KeyboardStatus::Done);
}

TEST_F(TextField, EscapeAndHidingCancelAndClose) {
    // Both rounds share one scene and one keyboard, so the second also shows that the field opens
    // again after a cancel.
    for (bool hide : {false, true}) {
        auto entry = keyboard.open(name_options());
        keyboard.type("Bob");
        hide ? entry->set_active(false) : keyboard.escape();
        EXPECT_EQ(entry->status(), KeyboardStatus::Canceled) << hide;
        EXPECT_FALSE(keyboard.is_open());
        EXPECT_EQ(scene.find("textfield"), nullptr);
    }
}

TEST_F(TextField, OpeningAgainCancelsTheEntryBefore) {
    auto first = keyboard.open(name_options());
    keyboard.type("One");
    auto second = keyboard.open(name_options());
    keyboard.type("Two");
    EXPECT_EQ(first->status(), KeyboardStatus::Canceled);
    // A canceled entry keeps the text it had; what is typed after the second opens goes to the
    // second alone.
    EXPECT_EQ(first->text(), "One");
    EXPECT_EQ(second->text(), "Two");
    int panels = 0;
    // A lookup by name gives one object and could not reveal a duplicate, so the whole list is
    // walked, leaving out objects already marked destroyed.
    for (const auto& object : scene.objects())
        if (object->name() == "textfield" && !object->destroyed()) ++panels;
    EXPECT_EQ(panels, 1);
}

TEST_F(TextField, TheInitialTextKeepsToTheLimitAndAPlaceholderShowsWhenEmpty) {
    auto options = name_options("ABCDEFGHIJKLMN\n");
    options.placeholder = "Your name";
    auto entry = keyboard.open(options);
    EXPECT_EQ(entry->text(), "ABCDEFGHIJ");
    for (int i = 0; i < 10; ++i) keyboard.backspace();
    // An eleventh backspace, on text that is already empty, must change nothing.
    keyboard.backspace();
    EXPECT_EQ(entry->text(), "");
    EXPECT_EQ(shown("textfieldtext").text, "Your name");
}

TEST_F(TextField, TouchesWhileOpenGoNowhere) {
    engine::GameObject& under = scene.create("under");
    auto& button = under.add<engine::Button>();
    button.stretch_x = button.stretch_y = true;
    button.size = {0, 0};
    const engine::Vec2 point{540, 1500};
    EXPECT_EQ(engine::hit_test(scene, point), &button);

    // The returned entry is dropped at once; the field must stay open and keep touches from the
    // button even so.
    keyboard.open(name_options());
    EXPECT_NE(engine::hit_test(scene, point), &button);
    keyboard.escape();
    scene.end_of_frame();
    EXPECT_EQ(engine::hit_test(scene, point), &button);
}

TEST(TextFieldWithoutScene, AnEntryWorksUnseen) {
    TextFieldKeyboard keyboard;
    auto entry = keyboard.open(name_options());
    keyboard.type("Zoe");
    keyboard.enter();
    EXPECT_EQ(entry->status(), KeyboardStatus::Done);
    EXPECT_EQ(entry->text(), "Zoe");
}

TEST(TextFieldScene, AnOpenPanelIsLeftToTheSceneItBelongsTo) {
    TextFieldKeyboard keyboard;
    auto scene = std::make_unique<engine::Scene>();
    keyboard.set_scene(scene.get());
    auto entry = keyboard.open(name_options());
    // The scene is detached before it is freed, so the typing and the enter below have no scene to
    // update.
    keyboard.set_scene(nullptr);
    scene.reset();
    // The entry still takes input and ends; nothing reaches the gone scene.
    keyboard.type("Kim");
    keyboard.enter();
    EXPECT_EQ(entry->text(), "Kim");
    EXPECT_EQ(entry->status(), KeyboardStatus::Done);
}

} // namespace
} // namespace vorla::test
