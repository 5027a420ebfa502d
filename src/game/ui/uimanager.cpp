/*
 * Switches the panels and fills the HUD, menu and end card from the rules manager and the stored
 * settings. The countdown routine ends by starting the game; openmenupanel() starts the end card
 * routine, which ends in showrestartmenu(). The text widgets are used without a null check, so
 * they must be set before these methods run.
 */
#include "game/ui/uimanager.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "game/rules/manager.h"
#include "game/services/AdManager.h"
#include "game/services/databasemanager.h"

#include <glm/glm.hpp>
#include <string>

namespace vorla::game {

using engine::Ease;
namespace tween = engine::tween;

// The menu, the countdown, the HUD and the end card.

void uimanager::on_create() {
    // Settings without the "reset" mark are wiped once. The mark has to be written after the wipe,
    // which would delete it, and setname() has to follow for the same reason.
    if (ctx.get_string("reset").empty()) {
        ctx.delete_all_settings();
        ctx.set_string("reset", "resetted");
    }
    publish_if_empty(this);
    setname();
}

void uimanager::on_update() {
    if (scene().back_pressed()) scene().quit();
}

// A null panel is skipped. Only showing is traced, so the name given when hiding goes unused.
void uimanager::show(engine::GameObject* panel, bool visible, const char* name) {
    if (!panel) return;
    panel->set_active(visible);
    if (visible) ctx.trace.record("screen", {{"panel", name}});
}

void uimanager::opengamepanel() {
    show(menupanel, false, "menu");
    show(startmenu, false, "start");
    show(restartmenu, false, "restart");
    show(gamepanel, true, "game");
}

void uimanager::startcountdown() { start("countdownroutine", countdownroutine()); }

// Three steps of half a second, so the game starts about 1.5 seconds after the "3" appears. Each
// pop takes 0.3 seconds and so settles before the next digit.
engine::Routine uimanager::countdownroutine() {
    countertext->text = "3";
    showcounter(true);
    popcounter();
    co_await engine::wait_seconds(0.5);
    countertext->text = "2";
    popcounter();
    co_await engine::wait_seconds(0.5);
    countertext->text = "1";
    popcounter();
    co_await engine::wait_seconds(0.5);
    showcounter(false);
    manager::ins()->startgame();
}

// Each digit comes in large and settles with a small overshoot.
void uimanager::popcounter() {
    auto& tweens = scene().tweens();
    // The disc is scaled when there is one, otherwise the digit itself.
    engine::GameObject& digit = counterback ? counterback->object() : countertext->object();
    tweens.kill_target(&digit);
    digit.set_local_scale(engine::Vec3(1.5f));
    digit.restart_pose(); // large at once, not drawn growing
    tween::scale_uniform(tweens, digit, 1, 0.3f).ease(Ease::OutBack);
}

void uimanager::showcounter(bool shown) {
    countertext->set_enabled(shown);
    if (counterback) counterback->set_enabled(shown);
}

void uimanager::tintmeter(bool warning) {
    const auto& look = boostwarningobjects;
    // Ends the previous tint change, so that two tweens don't pull the same colour different ways.
    scene().tweens().kill_target(&boostmeter->color);
    tween::color(scene().tweens(), boostmeter->color, &boostmeter->object(),
                 warning ? look.meterwarning : look.meternormal, 0.3f);
}

void uimanager::updatescore() { scoretext->text = std::to_string(manager::ins()->score); }

void uimanager::updateboost() {
    const float target = manager::ins()->boost / 100;
    // Each call closes a tenth of the gap: from 1 towards 0.5 the fill goes to 0.95, then 0.905.
    // The speed therefore depends on how often this is called.
    boostmeter->fill_amount += (target - boostmeter->fill_amount) * 0.1f;
}

// 0 ends the warning; 1 and 2 pulse the images and the meter, each in its own colour, and only 1
// gives the meter its warning tint. Any other value just returns the tint to normal.
void uimanager::boostwarner(int value) {
    auto& tweens = scene().tweens();
    auto& images = boostwarningobjects.boosterimages;
    engine::GameObject* meter = boostwarningobjects.boostermeterobject;
    tintmeter(value == 1);
    if (value == 0) {
        for (engine::Image* image : images) tweens.kill_target(&image->color);
        for (engine::Image* image : images) image->set_enabled(false);
        tweens.kill_target(meter);
        // The pulse may have been stopped midway, so the size is put back by hand.
        meter->set_local_scale({1, 1, 1});
        return;
    }
    if (value != 1 && value != 2) return;
    const engine::Color look = value == 1 ? engine::rgb255(226, 12, 94, 0) : engine::rgb255(0, 123, 191, 0);
    // The colours start at alpha 0, so the endless fade swings between invisible and 0.7.
    for (engine::Image* image : images) image->color = look;
    for (engine::Image* image : images)
        tween::fade(tweens, image->color, &image->object(), 0.7f, 0.75f).ease(Ease::InOutQuad).yoyo_forever();
    for (engine::Image* image : images) image->set_enabled(true);
    tween::scale_uniform(tweens, *meter, 1.3f, 0.75f).ease(Ease::InOutQuad).yoyo_forever();
}

void uimanager::openmenupanel() {
    updatehighscore();
    updatelastscore();
    start("endmenuroutine", endmenuroutine());
}

engine::Routine uimanager::endmenuroutine() {
    for (engine::GameObject* image : endgamepanel.failimages) image->set_active(false);
    const std::string& reason = manager::ins()->failreason;
    // An unknown reason gives -1, and the card then shows without a picture.
    const int shown = reason == "Fell" ? 0 : reason == "Spiked" ? 1 : reason == "Time Out" ? 2 : -1;
    if (shown >= 0) endgamepanel.failimages[shown]->set_active(true);
    engine::GameObject& card = *endgamepanel.endgame;
    // Shrunk before it is shown, so the card doesn't appear at full size ahead of its growth.
    card.set_local_scale({0, 0, 0});
    show(&card, true, "endcard");
    tween::scale_uniform(scene().tweens(), card, 1, 0.25f).ease(Ease::OutBack);
    // The wait includes the 0.25 seconds of growing, which leaves the card at full size for about
    // one second.
    co_await engine::wait_seconds(1.25);
    tween::scale_uniform(scene().tweens(), card, 0, 0.25f).ease(Ease::InBack);
    // Slightly longer than the 0.25 second shrink, so the card is gone before the menu replaces
    // it.
    co_await engine::wait_seconds(0.3);
    showrestartmenu();
}

void uimanager::showrestartmenu() {
    AdManager::ins()->AskForVideo();
    // If this is called while the end card is still up, the routine would otherwise call it a
    // second time.
    stop("endmenuroutine");
    show(gamepanel, false, "game");
    show(endgamepanel.endgame, false, "endcard");
    show(menupanel, true, "menu");
    show(restartmenu, true, "restart");
    manager::ins()->gameactive = false;
}

void uimanager::updatelastscore() { lastscoretext->text = std::to_string(manager::ins()->score); }

void uimanager::updatehighscore() {
    highscoretext->text = std::to_string(ctx.get_int("highestscore"));
    highscorename->text = ctx.get_string("username");
}

// The background drifts one step towards its target colour per landing.

void uimanager::changebackgroundcolor() {
    // Past this check colorid is used as an index, so it must lie within groundcolors.
    if (groundcolors.empty()) return;
    const engine::Color& target = groundcolors[colorid];
    glm::vec3 c(currentcolor.r, currentcolor.g, currentcolor.b);
    const glm::vec3 t(target.r, target.g, target.b);
    const float distance = glm::length(t - c);
    // Moves colorchangespeed along the straight line to the target: at distance 0.5 and speed 0.1,
    // a fifth of the gap. A gap no longer than one step lands exactly on the target, which lets
    // the check below move on to the next colour.
    if (distance <= colorchangespeed || distance == 0) c = t;
    else c += (t - c) * colorchangespeed / distance;
    currentcolor = {c.r, c.g, c.b, 1};
    for (std::size_t i = 0; i < backgrounds.size() && i < 4; ++i) backgrounds[i]->color = currentcolor;

    const glm::vec4 d = glm::vec4(target.r, target.g, target.b, target.a) - glm::vec4(c, 1);
    // Compares alpha too, with the current colour's taken as 1, so a ground colour needs alpha 1
    // to count as reached. After the last colour the first follows.
    if (glm::dot(d, d) < 1e-10f) colorid = (colorid + 1) % static_cast<int>(groundcolors.size());
}

// The player's name: made up on first launch, changed through the keyboard.

void uimanager::setname() {
    if (!ctx.get_string("username").empty()) return;
    const int n = scene().random().range_int(10000, 100000);
    ctx.set_string("username", "G-" + std::to_string(n));
}

void uimanager::changeusername(const std::string& namevalue) {
    // Stored first because updatehighscore() reads the name back from the settings.
    ctx.set_string("username", namevalue);
    updatehighscore();
    databasemanager::ins()->savedata();
}

// The top of the leaderboard as three columns, and the player's rank.

void uimanager::updateleaderboard(const std::vector<std::string>& leaderboard) {
    std::string positions, names, scores;
    for (std::size_t i = 0; i < leaderboard.size(); ++i) {
        const std::string& entry = leaderboard[i];
        // The score never holds a comma and a name may: split at the last one.
        const auto comma = entry.rfind(',');
        // "A,B,120" gives the name "A,B" and the score "120". An entry without a comma is all
        // name, and its empty score still takes a line, which keeps the columns level.
        const std::string name = comma == std::string::npos ? entry : entry.substr(0, comma);
        const std::string score = comma == std::string::npos ? std::string{} : entry.substr(comma + 1);
        // The last line gets no break, because line_count() would count one more line for it.
        const bool last = i + 1 == leaderboard.size();
        positions += std::to_string(i + 1) + (last ? "." : ".\n");
        names += name + (last ? "" : "\n");
        scores += score + (last ? "" : "\n");
    }
    leaderboardpositiontext->text = positions;
    leaderboardnametext->text = names;
    leaderboardscoretext->text = scores;
}

// A rank before the first score would only count the players who have one.
void uimanager::updateuserrank(const std::string& rankvalue) {
    highscorerank->text = ctx.get_int("highestscore") > 0 ? rankvalue + "." : std::string();
}

void uimanager::updateleaderboardstate(boardstate state) {
    if (leaderboardpager) leaderboardpager->showstate(state);
}

} // namespace vorla::game
