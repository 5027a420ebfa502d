#pragma once
#include <string>

namespace vorla::text_entry {
class TextFieldKeyboard;
}

namespace vorla::web {

// A phone opens its own keyboard only for a focused text box of the page, never for a
// canvas. So while the game's text field is open, a text box of the page, out of sight,
// takes the typing: its text is mirrored into the field every frame (the field, drawn in
// the scene, is what the player sees), Enter finishes the entry and Escape cancels it. The
// box is focused when the field opens and again at every touch of the canvas, because some
// phones open their keyboard only inside a touch.
class PageTextField {
public:
    explicit PageTextField(text_entry::TextFieldKeyboard& keyboard);
    ~PageTextField();
    PageTextField(const PageTextField&) = delete;
    PageTextField& operator=(const PageTextField&) = delete;

    // Once a frame, before the game's events: shows or hides the box with the field and
    // hands on what was typed in it since the last frame.
    void update();

private:
    void take_typing();

    text_entry::TextFieldKeyboard& keyboard_;
    bool shown_ = false;
    std::string mirrored_; // the box's text as last seen or set
};

} // namespace vorla::web
