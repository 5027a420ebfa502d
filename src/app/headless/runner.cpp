#include "app/headless/runner.h"

#include "app/session.h"
#include "backend/headless/headless_advert_presenter.h"
#include "backend/headless/scripted_keyboard.h"
#include "engine/ui.h"
#include "game/ball/ball.h"
#include "game/rules/manager.h"
#include "game/track/mapgenerator.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace vorla::headless {

namespace {
// Where a scripted touch lands: the middle of the screen, on the touch surface.
constexpr engine::Vec2 touch_point{540, 960};
// The bot waits this long on the restart menu before it touches again.
constexpr double bot_restart_delay = 0.5;
} // namespace

Runner::Runner(app::Session& session, JsonlTrace& trace, RunOptions options, std::uint64_t seed)
    : session_(session), trace_(trace),
      listening_(trace.listen_events([this](const platform::TraceEvent& event) { observe(event); })),
      options_(std::move(options)), autopilot_(seed, options_.skill), autopilot_on_(options_.autopilot) {}

// The session may still write to the trace as it goes (adverts destroyed on the way out).
Runner::~Runner() { trace_.unlisten(listening_); }

void Runner::observe(const platform::TraceEvent& event) {
    const std::string_view ev = event.name();
    if (ev == "hop" && current_.started == 0) current_.started = session_.scene().time();
    // A row's kinds were drawn at the level it was built at, rows ahead of the ball: its
    // landings count there, not at the level the game has reached by the time it lands.
    if (ev == "row") {
        const auto index = event.integer("index");
        if (index == 0) row_levels_.clear();
        if (index >= 0 && static_cast<std::size_t>(index) == row_levels_.size())
            row_levels_.push_back(session_.built().mapgenerator->currentscorelevel());
    }
    if (ev == "landing") totals_.add_landing(level_of_row(static_cast<int>(event.integer("row"))), event.text("type"));
    if (ev == "gameend") {
        current_.reason = event.text("reason");
        current_.score = static_cast<int>(event.integer("score"));
        current_.row = static_cast<int>(event.integer("row"));
        current_.ended = session_.scene().time();
        current_.skill = autopilot_on_ ? options_.skill.name : std::string();
        totals_.add_game(current_);
        latest_.push_back(std::move(current_));
        if (latest_.size() > latest_kept) latest_.pop_front();
        current_ = {};
    }
}

// Track row k (the start row is 0) is the row built with index k - 1 since the reset.
int Runner::level_of_row(int row) const {
    const int index = row - 1;
    if (index >= 0 && static_cast<std::size_t>(index) < row_levels_.size()) return row_levels_[index];
    return session_.built().mapgenerator->currentscorelevel();
}

// Presses a control of the menu as a finger would.
void Runner::press(std::string_view control) {
    engine::GameObject* object = session_.scene().find(control);
    if (!object || !object->active_in_hierarchy()) return;
    if (auto* button = object->get<engine::Button>(); button && button->action) button->action();
}

void Runner::deliver(const ScriptEvent& e) {
    engine::Scene& scene = session_.scene();
    using K = ScriptEvent::Kind;
    switch (e.kind) {
    case K::Down: scene.pointer_down(touch_point); break;
    case K::Drag: scene.pointer_drag({e.dx, 0}); break;
    case K::Back:
        // While the name keyboard is open, back closes it instead of quitting.
        if (options_.keyboard && options_.keyboard->is_open()) options_.keyboard->cancel();
        else scene.press_back();
        break;
    case K::FocusLost: scene.set_focus(false); break;
    case K::FocusGained: scene.set_focus(true); break;
    case K::AutopilotOn: autopilot_on_ = true; break;
    case K::AutopilotOff: autopilot_on_ = false; break;
    case K::Hitch: hitch_ = e.hitch; break;
    case K::KeyboardOpen: press("namebutton"); break;
    case K::KeyboardCancel:
        if (options_.keyboard) options_.keyboard->cancel();
        break;
    case K::KeyboardDone:
        if (options_.keyboard) options_.keyboard->done(e.text);
        break;
    }
}

// A frame behind an advert: completions still arrive (the advert's own events among them)
// and its close timer runs, but the scene's clock, routines, tweens and input wait.
void Runner::hold_for_advert() {
    session_.queue().settle(std::chrono::seconds(5));
    session_.queue().drain();
    options_.adverts->tick(1.0 / options_.fps);
    if (after_frame) after_frame();
}

void Runner::frame() {
    if (options_.adverts && options_.adverts->showing()) {
        hold_for_advert();
        return;
    }
    engine::Scene& scene = session_.scene();
    while (next_event_ < options_.script.size() && options_.script[next_event_].seconds <= scene.time() + 1e-9)
        deliver(options_.script[next_event_++]);

    const auto& m = *session_.built().manager;
    if (autopilot_on_) {
        if (!m.gameactive) {
            if (idle_since_ < 0) idle_since_ = scene.time();
            if (scene.time() - idle_since_ >= bot_restart_delay && !finished()) {
                scene.pointer_down(touch_point);
                idle_since_ = -1;
            }
        } else {
            idle_since_ = -1;
            const float dx = autopilot_.steer(session_);
            if (dx != 0) scene.pointer_drag({dx, 0});
        }
    }

    // Completions started last frame land now, whatever the threads' timing.
    session_.queue().settle(std::chrono::seconds(5));
    session_.queue().drain();
    scene.frame(hitch_ > 0 ? std::exchange(hitch_, 0.0) : 1.0 / options_.fps);
    if (render) render();
    scene.end_of_frame();
    if (after_frame) after_frame();
}

bool Runner::finished() const {
    const engine::Scene& scene = session_.scene();
    if (scene.quit_requested()) return true;
    if (options_.seconds > 0 && scene.time() >= options_.seconds - 1e-9) return true;
    if (options_.games > 0) return totals_.games() >= static_cast<std::uint64_t>(options_.games);
    if (options_.seconds > 0) return false;
    // No limit: the script is over and nothing is being played.
    return next_event_ >= options_.script.size() && !session_.built().manager->gameactive && !autopilot_on_;
}

void Runner::run() {
    // The window reports focus when it first shows; so does the runner.
    session_.scene().set_focus(true);
    do {
        frame();
    } while (!finished());
}

} // namespace vorla::headless
