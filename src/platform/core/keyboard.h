#pragma once
#include <memory>
#include <string>

namespace vorla::platform {

enum class KeyboardStatus { Visible, Done, Canceled, LostFocus };

// The layouts the game asks for; a platform maps them to its own.
enum class KeyboardLayout { Default, NamePhonePad };

struct KeyboardOptions {
    std::string text;
    KeyboardLayout layout = KeyboardLayout::Default;
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    std::string placeholder;
    int character_limit = 0; // 0: no limit
};

// One opening of the on-screen keyboard.
class KeyboardHandle {
public:
    virtual ~KeyboardHandle() = default;
    virtual KeyboardStatus status() const = 0;
    virtual std::string text() const = 0;
    // Clearing the active flag hides the keyboard (it then reads as canceled).
    virtual void set_active(bool active) = 0;
};

class OnScreenKeyboard {
public:
    virtual ~OnScreenKeyboard() = default;
    virtual std::shared_ptr<KeyboardHandle> open(const KeyboardOptions& options) = 0;
};

} // namespace vorla::platform
