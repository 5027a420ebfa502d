/*
 * Lets a script play the typist. open() hands the caller a handle and keeps a share of it in
 * last_, through which done() and cancel() later settle the entry while the caller polls its
 * status and text. A handle leaves Visible once and does not return to it.
 */
#include "backend/headless/scripted_keyboard.h"

namespace vorla::headless {

namespace {
// Bytes of the form 10xxxxxx continue a character, so a cut never splits one. For "aéb" and a
// count of 2 it stops at the fourth byte and returns "aé".
std::string first_characters(const std::string& text, int count) {
    std::size_t end = 0;
    for (int n = 0; end < text.size(); ++end) {
        const bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (starts_character && n++ == count) break;
    }
    return text.substr(0, end);
}
} // namespace

class ScriptedKeyboard::Handle final : public platform::KeyboardHandle {
public:
    explicit Handle(const platform::KeyboardOptions& options) : options_(options), text_(options.text) {}
    platform::KeyboardStatus status() const override { return status_; }
    std::string text() const override { return text_; }
    // Deactivating an open entry cancels it and leaves its text alone; activating changes nothing.
    void set_active(bool active) override {
        if (!active && status_ == platform::KeyboardStatus::Visible) status_ = platform::KeyboardStatus::Canceled;
    }
    void finish(platform::KeyboardStatus status, const std::string& text) {
        // The first ending wins; later ones are ignored.
        if (status_ != platform::KeyboardStatus::Visible) return;
        // The keyboard takes no more characters than it was opened with (UTF-8 code points).
        text_ = options_.character_limit > 0 ? first_characters(text, options_.character_limit) : text;
        status_ = status;
    }

private:
    platform::KeyboardOptions options_;
    std::string text_;
    platform::KeyboardStatus status_ = platform::KeyboardStatus::Visible;
};

std::shared_ptr<platform::KeyboardHandle> ScriptedKeyboard::open(const platform::KeyboardOptions& options) {
    // An earlier handle stays with its holder, but the script can no longer end it.
    last_ = std::make_shared<Handle>(options);
    return last_;
}

void ScriptedKeyboard::done(const std::string& text) {
    if (last_) last_->finish(platform::KeyboardStatus::Done, text);
}

void ScriptedKeyboard::cancel() {
    if (last_) last_->finish(platform::KeyboardStatus::Canceled, last_->text());
}

bool ScriptedKeyboard::is_open() const { return last_ && last_->status() == platform::KeyboardStatus::Visible; }

} // namespace vorla::headless
