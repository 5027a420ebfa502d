#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::headless {

// One line of a headless script: what happens at which second of game time.
struct ScriptEvent {
    enum class Kind {
        Down,
        Drag,
        Back,
        FocusLost,
        FocusGained,
        KeyboardOpen,
        KeyboardCancel,
        KeyboardDone,
        AutopilotOn,
        AutopilotOff,
        Hitch
    };
    double seconds = 0;
    Kind kind = Kind::Down;
    float dx = 0;          // Drag
    std::string text = {}; // KeyboardDone
    double hitch = 0;      // Hitch: the length of the one long frame, in seconds
    int line = 0;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lines: "<seconds> down", "<seconds> drag <dx>", "<seconds> key back",
// "<seconds> focus lost|gained", "<seconds> keyboard open|cancel", "<seconds> keyboard done <text>",
// "<seconds> autopilot on|off", "<seconds> hitch <milliseconds>"; "#" starts a comment. Events come out in time order
// (stable for equal times). A bad line throws with its line number.
std::vector<ScriptEvent> parse_script(std::string_view text, const std::string& name);
std::vector<ScriptEvent> load_script(const std::filesystem::path& file);

} // namespace vorla::headless
