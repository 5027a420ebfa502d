#include "backend/headless/scripted_keyboard.h"

namespace vorla::headless {

class ScriptedKeyboard::Handle final : public platform::KeyboardHandle {
public:
    explicit Handle(const platform::KeyboardOptions& options) : options_(options), text_(options.text) {}
    platform::KeyboardStatus status() const override { return status_; }
    std::string text() const override { return text_; }
    void set_active(bool active) override {
        if (!active && status_ == platform::KeyboardStatus::Visible) status_ = platform::KeyboardStatus::Canceled;
    }
    void finish(platform::KeyboardStatus status, const std::string& text) {
        if (status_ != platform::KeyboardStatus::Visible) return;
        // The keyboard takes no more characters than it was opened with.
        text_ = options_.character_limit > 0 ? text.substr(0, options_.character_limit) : text;
        status_ = status;
    }

private:
    platform::KeyboardOptions options_;
    std::string text_;
    platform::KeyboardStatus status_ = platform::KeyboardStatus::Visible;
};

std::shared_ptr<platform::KeyboardHandle> ScriptedKeyboard::open(const platform::KeyboardOptions& options) {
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
