#pragma once
#include "app/headless/autopilot.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/headless/script.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorla::app {
class Session;
}

namespace vorla::headless {

class ScriptedKeyboard;
}

namespace vorla::platform {
class HeadlessAdvertPresenter;
}

namespace vorla::headless {

struct RunOptions {
    std::vector<ScriptEvent> script;
    bool autopilot = false;
    double seconds = 0; // stop after this much game time (0: no limit)
    int games = 0;      // stop once this many games have ended (0: no limit)
    double fps = 60;
    // Receives the script's keyboard lines; "keyboard open" presses the name control.
    ScriptedKeyboard* keyboard = nullptr;
    // Where adverts show. While one is on screen the game holds: no game time passes and no
    // input reaches it, while the advert's own close timer runs on the frames' time.
    platform::HeadlessAdvertPresenter* adverts = nullptr;
};

// One game as the runner saw it.
struct GameRecord {
    std::string reason;
    int score = 0;
    int row = 0;
    double started = 0;  // the first hop
    double ended = 0;
    std::vector<std::pair<int, std::string>> landings; // (score level, landing type)
};

// Drives a session without a window: a simulated clock, scripted or autopilot input, and
// a trace. Without a limit it stops once the script is over and no game is running.
class Runner {
public:
    Runner(app::Session& session, JsonlTrace& trace, RunOptions options, std::uint64_t seed);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    void run();
    // One frame: input, queued completions, the frame, the end of the frame.
    void frame();

    const std::vector<GameRecord>& games() const { return games_; }
    // Called after every frame (frame capture, tests).
    std::function<void()> after_frame;

private:
    void deliver(const ScriptEvent& e);
    void press(std::string_view control);
    bool finished() const;
    void observe(std::string_view ev, const nlohmann::json& fields);
    void hold_for_advert();

    app::Session& session_;
    JsonlTrace& trace_;
    std::size_t listening_;
    RunOptions options_;
    Autopilot autopilot_;
    bool autopilot_on_;
    std::size_t next_event_ = 0;
    std::vector<GameRecord> games_;
    GameRecord current_;
    double idle_since_ = -1;
};

} // namespace vorla::headless
