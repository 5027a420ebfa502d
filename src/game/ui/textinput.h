#pragma once
#include "game/context.h"
#include "platform/core/keyboard.h"

#include <memory>
#include <string>

namespace vorla::game {

// Name entry: opens the on-screen keyboard, watches it once per fixed step and passes an
// accepted name to the screen controller. Without a keyboard service it does nothing.
class textinput : public GameComponent {
public:
    explicit textinput(Context& context) : GameComponent(context) {}

    // Control actions of the menu.
    void openkeyboard();
    void touchkeyboardtoclose();

    // Passes `name` on unchanged unless it is empty or all spaces.
    void checkforsendusername(const std::string& name);

private:
    engine::Routine checkkeyboarddoneroutine();

    // The keyboard opened last; every watcher follows it.
    std::shared_ptr<vorla::platform::KeyboardHandle> keyboard;
};

} // namespace vorla::game
