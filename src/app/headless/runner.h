#pragma once
#include "app/headless/autopilot.h"
#include "app/headless/report.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/headless/script.h"

#include <cstdint>
#include <deque>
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
    BotSkill skill = {"player"}; // the autopilot's
    // Receives the script's keyboard lines; "keyboard open" presses the name control.
    ScriptedKeyboard* keyboard = nullptr;
    // Where adverts show. While one is on screen the game holds: no game time passes and no
    // input reaches it, while the advert's own close timer runs on the frames' time.
    platform::HeadlessAdvertPresenter* adverts = nullptr;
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

    // Games ended so far; the latest few of them; the report's totals of all of them.
    std::uint64_t games_played() const { return totals_.games(); }
    const std::deque<GameRecord>& latest_games() const { return latest_; }
    const BalanceTotals& totals() const { return totals_; }
    static constexpr std::size_t latest_kept = 20;
    // Called after every frame (frame capture, tests).
    std::function<void()> after_frame;
    // Called between a frame and its end, where a window would draw (a clip's rendering).
    std::function<void()> render;

private:
    void deliver(const ScriptEvent& e);
    void press(std::string_view control);
    bool finished() const;
    void observe(const platform::TraceEvent& event);
    int level_of_row(int row) const;
    void hold_for_advert();

    app::Session& session_;
    JsonlTrace& trace_;
    std::size_t listening_;
    RunOptions options_;
    Autopilot autopilot_;
    bool autopilot_on_;
    std::size_t next_event_ = 0;
    BalanceTotals totals_;
    std::deque<GameRecord> latest_;
    GameRecord current_;
    // The score level each row of the running game was built at, by its index since the reset.
    std::vector<int> row_levels_;
    double idle_since_ = -1;
    double hitch_ = 0; // the next frame's length when a script line asked for a long one
};

} // namespace vorla::headless
