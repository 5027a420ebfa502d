/*
 * Opening the keyboard starts a polling routine that ends when the entry is done or canceled. Only
 * a finished entry is checked and handed to uimanager, which stores it; closing by touch merely
 * deactivates the keyboard and leaves the outcome to the routine.
 */
#include "game/ui/textinput.h"

#include "game/ui/uimanager.h"

namespace vorla::game {

namespace {

constexpr int namecharacterlimit = 10;

vorla::platform::KeyboardOptions nameoptions() {
    vorla::platform::KeyboardOptions options;
    options.layout = vorla::platform::KeyboardLayout::NamePhonePad;
    options.autocorrection = false;
    options.multiline = false;
    options.secure = false;
    options.alert = false;
    options.character_limit = namecharacterlimit;
    return options;
}

} // namespace

void textinput::openkeyboard() {
    if (!ctx.services.keyboard) return;
    // The handle is assigned before the routine starts, because the routine reads it without a
    // null check.
    keyboard = ctx.services.keyboard->open(nameoptions());
    start("checkkeyboarddoneroutine", checkkeyboarddoneroutine());
}

void textinput::touchkeyboardtoclose() {
    if (keyboard) keyboard->set_active(false);
}

engine::Routine textinput::checkkeyboarddoneroutine() {
    while (true) {
        const vorla::platform::KeyboardStatus status = keyboard->status();
        if (status == vorla::platform::KeyboardStatus::Done) {
            checkforsendusername(keyboard->text());
            co_return;
        }
        // Canceling ends the watch and leaves the stored name as it was.
        if (status == vorla::platform::KeyboardStatus::Canceled) co_return;
        // Yielding between checks lets the game go on running while the player types.
        co_await engine::next_fixed_step();
    }
}

void textinput::checkforsendusername(const std::string& name) {
    // Spaces alone are no name; anything else goes on exactly as typed.
    if (name.find_first_not_of(' ') == std::string::npos) return;
    if (uimanager* ui = uimanager::ins()) ui->changeusername(name);
}

} // namespace vorla::game
