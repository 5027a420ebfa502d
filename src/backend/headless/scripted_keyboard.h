#pragma once
#include "platform/core/keyboard.h"

#include <memory>
#include <string>

namespace vorla::headless {

// The keyboard of a headless run: the script says when the player finishes typing.
class ScriptedKeyboard final : public platform::OnScreenKeyboard {
public:
    std::shared_ptr<platform::KeyboardHandle> open(const platform::KeyboardOptions& options) override;

    // The player ends the entry opened last.
    void done(const std::string& text);
    void cancel();
    bool is_open() const;

private:
    class Handle;
    std::shared_ptr<Handle> last_;
};

} // namespace vorla::headless
