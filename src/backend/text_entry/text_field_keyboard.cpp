/*
 * Runs one text entry at a time: typed text, keys and whole-text replacements go to the entry
 * opened last, which accepts them while its status is Visible. The entry is shared with the caller
 * as its handle, so status and final text can still be read after it has finished or the keyboard
 * is gone. Each change of the text is pushed to the panel, if a scene gave it one. Once Done or
 * Canceled, an entry does not open again.
 */
#include "backend/text_entry/text_field_keyboard.h"

#include "backend/text_entry/text_field_panel.h"
#include "backend/text_entry/utf8_text.h"

#include <optional>

namespace vorla::text_entry {

using platform::KeyboardStatus;

// One opening: its text, status and panel.
class TextFieldKeyboard::Entry final : public platform::KeyboardHandle {
public:
    Entry(const platform::KeyboardOptions& options, engine::Scene* scene, bool key_hints)
        : placeholder_(options.placeholder),
          limit_(options.character_limit > 0 ? static_cast<std::size_t>(options.character_limit) : 0) {
        // The starting text passes the same filter and limit as typed text: "Anna" with a limit of
        // 3 starts as "Ann". A limit of zero or less means none.
        append_characters(text_, options.text, limit_);
        if (scene) panel_.emplace(*scene, key_hints);
        refresh();
    }

    KeyboardStatus status() const override { return status_; }
    std::string text() const override { return text_; }
    // Hiding the keyboard cancels the entry.
    void set_active(bool active) override {
        if (!active) finish(KeyboardStatus::Canceled);
    }

    bool open() const { return status_ == KeyboardStatus::Visible; }
    void type(std::string_view utf8) {
        if (open() && append_characters(text_, utf8, limit_) > 0) refresh();
    }
    void backspace() {
        if (!open() || text_.empty()) return;
        erase_last_character(text_);
        refresh();
    }
    void replace(std::string_view utf8) {
        if (!open()) return;
        std::string text;
        append_characters(text, utf8, limit_);
        // An external box may report the same text again; the panel is then left alone.
        if (text == text_) return;
        text_ = std::move(text);
        refresh();
    }
    // The first outcome stands, so a later cancel cannot undo a Done. The panel's objects must be
    // closed explicitly, as dropping the panel does not remove them from the scene.
    void finish(KeyboardStatus status) {
        if (!open()) return;
        status_ = status;
        if (panel_) panel_->close();
        panel_.reset();
    }
    // The status is untouched: an open entry goes on taking text, unseen.
    void leave_scene() {
        if (panel_) panel_->release();
        panel_.reset();
    }

private:
    void refresh() {
        if (panel_) panel_->show({text_, placeholder_, character_count(text_), limit_});
    }

    std::string text_;
    std::string placeholder_;
    std::size_t limit_;
    KeyboardStatus status_ = KeyboardStatus::Visible;
    std::optional<TextFieldPanel> panel_;
};

TextFieldKeyboard::TextFieldKeyboard(engine::Scene* scene) : scene_(scene) {}

// The scene owns the panel's objects and may already be gone: leave them be.
TextFieldKeyboard::~TextFieldKeyboard() {
    if (current_) current_->leave_scene();
}

// An entry already open gets no panel in the new scene; the next one opened does.
void TextFieldKeyboard::set_scene(engine::Scene* scene) {
    if (current_) current_->leave_scene();
    scene_ = scene;
}

std::shared_ptr<platform::KeyboardHandle> TextFieldKeyboard::open(const platform::KeyboardOptions& options) {
    if (current_) current_->finish(KeyboardStatus::Canceled);
    current_ = std::make_shared<Entry>(options, scene_, key_hints_);
    return current_;
}

void TextFieldKeyboard::type(std::string_view utf8) {
    if (current_) current_->type(utf8);
}

void TextFieldKeyboard::backspace() {
    if (current_) current_->backspace();
}

void TextFieldKeyboard::replace(std::string_view utf8) {
    if (current_) current_->replace(utf8);
}

void TextFieldKeyboard::enter() {
    if (current_) current_->finish(KeyboardStatus::Done);
}

void TextFieldKeyboard::escape() {
    if (current_) current_->finish(KeyboardStatus::Canceled);
}

bool TextFieldKeyboard::is_open() const { return current_ && current_->open(); }

// A finished entry stays in current_, so the check keeps its old text from being returned.
std::string TextFieldKeyboard::text() const { return is_open() ? current_->text() : std::string{}; }

} // namespace vorla::text_entry
