/*
 * Runs a game from the touch that starts it to its end. The touch seeds the scene's random source,
 * begins the replay and rebuilds the track; startgame then sets off the boost drain and the first
 * jump. Landings arrive through ballcollided, whose handlers end in nextplatform or a lost game,
 * while startboost ticks once a fixed step. Drags pass through steer to both the recorder and the
 * ball. fell, spiked and timeout set failreason, then call endgame, which closes the replay before
 * the score is compared.
 */
#include "game/rules/manager.h"

#include "game/audio/soundmanager.h"
#include "game/ball/ball.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/databasemanager.h"
#include "game/track/mapgenerator.h"
#include "game/ui/uimanager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorla::game {

void manager::on_first_frame() { scene().set_target_frame_rate(60); }

void manager::resetandstart() {
    if (gameactive) return;
    gameactive = true;
    // Each game draws from its own seed: it plays the same whatever came before it.
    gameseed = ctx.seeds.next();
    // Seeded before reset, so any draws made while the start platforms are added already come from
    // this game's seed.
    scene().random().seed(gameseed);
    // The touch came between fixed steps: the game begins with the next one.
    recorder_.begin(gameseed, ctx.get_int("highestscore"), scenehash, scene().motion_step());
    reset();
    uimanager::ins()->opengamepanel();
    uimanager::ins()->startcountdown();
}

// Leaves boostactivated and boostwarning alone, because endgame has cleared them.
void manager::reset() {
    platformid = 1;
    jumpseconds = 0.5f;
    boost = 50;
    uimanager::ins()->boostmeter->fill_amount = 0.5f;
    score = 0;
    uimanager::ins()->updatescore();
    ball->resetball();
    mapgenerator->resetchances();
    mapgenerator->destroyallplatforms();
    mapgenerator->addstartplatforms();
    ball->start("dragroutine", ball->dragroutine());
}

void manager::startgame() {
    AnalyticsManager::ins()->SendGameStart();
    // The drain starts here and not in reset, so the meter does not run down before the first
    // jump.
    start("startboost", startboost());
    ball->startjump();
}

void manager::nextplatform() {
    uimanager::ins()->changebackgroundcolor();
    // A booster landing in boost mode gives 2 * 20 = 40 points. The mode is the one startboost
    // last set: a landing that lifts boost past 75 still scores at the old rate.
    score += nextplatformincrease * (boostactivated ? 20 : 10);
    uimanager::ins()->updatescore();
    platformid += nextplatformincrease;
    mapgenerator->processnextplatforms(nextplatformincrease);
    ball->jump();
    // A booster's two rows hold for its own landing; without this line every later landing would
    // skip a row too.
    nextplatformincrease = 1;
}

void manager::steer(int quarters) {
    recorder_.drag(quarters, scene().motion_step());
    ball->drag(static_cast<float>(quarters) * replay::drag_quantum);
}

void manager::fell() {
    soundmanager::ins()->play(5);
    failreason = "Fell";
    endgame();
    ball->fell();
}

void manager::spiked() {
    failreason = "Spiked";
    endgame();
    ball->spiked();
}

void manager::timeout() {
    soundmanager::ins()->play(5);
    failreason = "Time Out";
    endgame();
    ball->timeout();
}

void manager::endgame() {
    boostactivated = false;
    boostwarning = false;
    uimanager::ins()->boostwarner(0);
    ctx.set_int("playcount", ctx.get_int("playcount") + 1);
    // Must come before scoremanagement, which may copy gamereplay into lastreplay.
    gamereplay = recorder_.end(score, scene().motion_step());
    scoremanagement();
    ctx.trace.record("gameend", {{"reason", failreason}, {"score", score}, {"row", platformid}});
    AnalyticsManager::ins()->SendGameEnd();
    uimanager::ins()->openmenupanel();
    stop("startboost");
}

void manager::scoremanagement() {
    // Equalling the best is not a new best: nothing is saved, and the leaderboard and user data
    // are fetched instead.
    if (score > ctx.get_int("highestscore")) {
        lastreplay = gamereplay;
        ctx.set_int("highestscore", score);
        databasemanager::ins()->savedata();
    } else {
        databasemanager::ins()->getleaderboard();
        databasemanager::ins()->getuserdata();
    }
}

void manager::ballcollided(const std::string& type) {
    if (!gameactive) return;
    // Where the ball met the tile, to a thousandth, so a trace shows how it came down.
    const engine::Vec3 at = ball->object().position();
    const auto milli = [](float v) { return std::round(v * 1000.0) / 1000.0; };
    ctx.trace.record("landing", {{"type", type},
                                 {"score", score},
                                 {"row", platformid},
                                 {"ball", std::array{milli(at.x), milli(at.y), milli(at.z)}}});
    // A type missing from this chain has been traced but brings no score and no next hop.
    if (type == "Spiked") spiked();
    else if (type == "Normal") normal();
    else if (type == "Booster") booster();
    else if (type == "Perfect") perfect();
    else if (type == "Mover") mover();
    else if (type == "Large") large();
    else if (type == "Small") small();
    else if (type == "Turnspike") turnspike();
}

void manager::normal() { nextplatform(); }

void manager::booster() {
    nextplatformincrease = 2;
    boost += 12;
    nextplatform();
}

void manager::perfect() {
    boost += 4;
    nextplatform();
}

void manager::mover() {
    boost += 8;
    nextplatform();
}

void manager::large() {
    mapgenerator->biggerplatforms(platformsizeduration);
    nextplatform();
}

void manager::small() {
    boost += 4;
    mapgenerator->smallerplatforms(platformsizeduration);
    nextplatform();
}

void manager::turnspike() {
    boost += 4;
    nextplatform();
}

engine::Routine manager::startboost() {
    const float step = static_cast<float>(scene().fixed_step());
    for (;;) {
        // Scaled by the step, the drain is 2.5 a second: the opening 50 lasts 20 seconds without a
        // landing that adds boost.
        boost -= 2.5f * step;
        // Landings add boost without a cap, so the limit of 100 is applied here. The clamp also
        // yields exactly 0, which the timeout test below relies on.
        boost = std::clamp(boost, 0.0f, 100.0f);
        // Each part adds at most 0.1: boost 75 at row 40 gives 0.05 + 0.04 = 0.09.
        jumptimedecrease = std::clamp((boost - 50) / 500, 0.0f, 0.1f) + std::clamp(platformid / 1000.0f, 0.0f, 0.1f);
        boostswitch();
        if (boost == 0) timeout();
        uimanager::ins()->updateboost();
        co_await engine::next_fixed_step();
    }
}

// Boost mode and the low-boost warning; only the first branch that applies runs.
void manager::boostswitch() {
    // Both comparisons with 75 are strict, so a boost of exactly 75 keeps the current mode.
    if (!boostactivated && boost > 75) {
        boostactivated = true;
        ball->activateboost(true);
        uimanager::ins()->boostwarner(2);
        ctx.trace.record("boost", {{"mode", "on"}});
    } else if (boostactivated && boost < 75) {
        boostactivated = false;
        ball->activateboost(false);
        uimanager::ins()->boostwarner(0);
        ctx.trace.record("boost", {{"mode", "off"}});
    } else if (boostwarning && boost > 25) {
        boostwarning = false;
        uimanager::ins()->boostwarner(0);
        ctx.trace.record("boost", {{"mode", "clear"}});
    } else if (!boostwarning && boost < 25) {
        boostwarning = true;
        uimanager::ins()->boostwarner(1);
        ctx.trace.record("boost", {{"mode", "warning"}});
    }
}

void input::on_pointer_down() {
    // Drops the last gesture's remainder, so it cannot nudge the new one.
    carry_ = 0;
    manager::ins()->resetandstart();
}

// The rules take drags in whole quarters of a reference pixel, so that a replay holds each
// one exactly in a byte or two; what is left over joins the gesture's next movement, so the
// gesture as a whole moves the target as far as the finger went.
void input::on_drag(engine::Vec2 delta) {
    // Movements of 2.4 and then 1.2 quanta hand on 2, carry 0.4, then hand on 2 and carry -0.4.
    carry_ += delta.x / replay::drag_quantum;
    const float whole = std::round(carry_);
    carry_ -= whole;
    if (whole != 0) manager::ins()->steer(static_cast<int>(whole));
}

} // namespace vorla::game
