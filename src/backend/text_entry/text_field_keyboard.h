#pragma once
#include "platform/core/keyboard.h"

#include <memory>
#include <string>
#include <string_view>

namespace vorla::engine {
class Scene;
}

namespace vorla::text_entry {

// The on-screen keyboard of a desktop: an in-game text field. While an entry is open a
// panel in the scene shows what has been typed; the window feeds it text and keys. Only
// the entry opened last takes input; opening another cancels the one before. Single line;
// at most `character_limit` code points. Main thread only.
class TextFieldKeyboard final : public platform::OnScreenKeyboard {
public:
    // The scene the panel is drawn in; without one the entry still works, unseen.
    explicit TextFieldKeyboard(engine::Scene* scene = nullptr);
    ~TextFieldKeyboard() override;

    // Call with nullptr before the scene goes; an open panel is then left to the scene.
    void set_scene(engine::Scene* scene);
    // Whether the panel shows its key hints (Enter, Esc, Backspace): only where the keys are
    // real, not over a phone's own keyboard. On unless told.
    void set_key_hints(bool shown) { key_hints_ = shown; }

    std::shared_ptr<platform::KeyboardHandle> open(const platform::KeyboardOptions& options) override;

    // Input for the open entry; each does nothing while none is open.
    void type(std::string_view utf8);
    void backspace();
    void enter();  // done
    void escape(); // canceled
    // The whole text at once, for a platform box that edits on its own (a browser's text box
    // under a phone's keyboard): kept to the same characters and limit as typed text.
    void replace(std::string_view utf8);

    // While true the window sends text and keys here, and the back key cancels the entry
    // instead of leaving the game.
    bool is_open() const;
    // The open entry's text, or "" when none is open.
    std::string text() const;

private:
    class Entry;
    engine::Scene* scene_;
    bool key_hints_ = true;
    std::shared_ptr<Entry> current_;
};

} // namespace vorla::text_entry
