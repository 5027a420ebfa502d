/*
 * Feeds a recorded game's seed, starting best score and drags back into a session. The settings
 * are filled before the session is built, the constructor starts the game, and advance or step
 * then moves it on, each calling deliver_due before the scene runs. Steps are counted from
 * first_step_, and next_drag_ only moves forward, so a drag is steered at most once.
 */
#include "app/headless/replay_player.h"

#include "app/session.h"
#include "game/rules/manager.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vorla::headless {

void ReplayPlayer::prepare(platform::SettingsStore& settings, const replay::Replay& replay) {
    settings.set_string("reset", "resetted");
    settings.set_int("highestscore", replay.start_best);
}

ReplayPlayer::ReplayPlayer(app::Session& session, replay::Replay replay)
    : session_(session), replay_(std::move(replay)) {
    engine::Scene& scene = session_.scene();
    scene.frame(scene.fixed_step());
    scene.end_of_frame();
    game::manager& m = *session_.built().manager;
    // ended() reads a non-empty gamereplay as the end of the game, so it has to be empty before
    // the start.
    m.gamereplay.clear();
    session_.context().seeds.give(replay_.seed);
    first_step_ = scene.motion_step();
    m.resetandstart();
}

// Drags that came before the next fixed step reach the rules now, in their order.
void ReplayPlayer::deliver_due() {
    // With first_step_ 1 and 4 steps done, next is 4, so waiting drags of step 4 or below go out.
    const std::uint64_t next = session_.scene().steps_done() + 1 - first_step_;
    game::manager& m = *session_.built().manager;
    while (next_drag_ < replay_.drags.size() && replay_.drags[next_drag_].step <= next)
        m.steer(replay_.drags[next_drag_++].quarters);
}

void ReplayPlayer::advance(double seconds) {
    engine::Scene& scene = session_.scene();
    while (seconds > 0) {
        deliver_due();
        // Up to the next step's time and no further, so each step gets its drags first.
        const double to_next = static_cast<double>(scene.steps_done() + 1) * scene.fixed_step() - scene.time();
        // With a fixed step of 0.02, 2 steps done and the time at 0.05, to_next is 0.01, so a call
        // for 0.016 seconds runs 0.01 first and then 0.006.
        const double piece = std::min(seconds, std::max(to_next, 0.0));
        scene.frame(piece);
        seconds -= piece;
        // A piece of zero takes nothing off seconds, so without this the loop might not end.
        if (piece <= 0) break;
    }
}

void ReplayPlayer::step() {
    engine::Scene& scene = session_.scene();
    deliver_due();
    const double to_next = static_cast<double>(scene.steps_done() + 1) * scene.fixed_step() - scene.time();
    scene.frame(std::max(to_next, 0.0));
    scene.end_of_frame();
}

bool ReplayPlayer::ended() const { return !session_.built().manager->gamereplay.empty(); }

int ReplayPlayer::score() const { return session_.built().manager->score; }

std::uint64_t ReplayPlayer::steps_played() const { return session_.scene().steps_done() + 1 - first_step_; }

} // namespace vorla::headless
