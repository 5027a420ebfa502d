/*
 * Answers the page's questions about the running game as JSON text. The game pushes frame times
 * and the resolution into the state below, while score, names and notes are read from the live
 * game at the moment of asking. Exported C functions return the text, and the wrappers put on
 * Module parse it into objects. The flag given at installation gates the game state and the frame
 * times, but not the resolution.
 */
#include "page_probe.h"

#include "engine/game_object.h"
#include "game/ball/ball.h"
#include "game/rules/manager.h"
#include "game/ui/uimanager.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

bool probe_enabled = false;
std::vector<double> play_frames; // milliseconds of each frame in play since the last look
nlohmann::json resolution = nlohmann::json::object();

std::string text_of(const vorla::engine::Text* text) { return text ? text->text : std::string{}; }

} // namespace

// The static string keeps the returned pointer valid after the call; the next call overwrites it,
// so the caller copies the text first, as UTF8ToString does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorla_probe() {
    static std::string answer;
    nlohmann::json state = nlohmann::json::object();
    if (probe_enabled) {
        if (auto* m = vorla::game::manager::ins()) {
            state["score"] = m->score;
            state["gameactive"] = m->gameactive;
            state["failreason"] = m->failreason;
            if (m->ball) state["ball_x"] = m->ball->object().position().x;
        }
        if (auto* ui = vorla::game::uimanager::ins()) {
            state["best"] = text_of(ui->highscoretext);
            state["name"] = text_of(ui->highscorename);
            state["rank"] = text_of(ui->highscorerank);
            state["boardnames"] = text_of(ui->leaderboardnametext);
            // What the leaderboard card says of its board, if anything.
            std::string note;
            // With both notes active the later one, `statenote`, wins; with neither the note is
            // empty.
            if (const auto* pager = ui->leaderboardpager)
                for (const auto* t : {pager->emptynote, pager->statenote})
                    if (t && t->object().active_in_hierarchy()) note = t->text;
            state["boardnote"] = note;
        }
    }
    answer = state.dump();
    return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* vorla_frames() {
    static std::string answer;
    answer = nlohmann::json(play_frames).dump();
    // Each frame time is handed out once, so two readers would split the list between them.
    play_frames.clear();
    return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* vorla_resolution() {
    static std::string answer;
    answer = resolution.dump();
    return answer.c_str();
}

EM_JS(void, vorla_install_probe, (), {
    Module.vorlaResolution = function() { return JSON.parse(UTF8ToString(_vorla_resolution())); };
    Module.vorlaProbe = function() { return JSON.parse(UTF8ToString(_vorla_probe())); };
    Module.vorlaFrames = function() { return JSON.parse(UTF8ToString(_vorla_frames())); };
});

namespace vorla::web {

// The wrappers are installed even when disabled, so a page that calls them gets an empty answer,
// not a missing function.
void install_page_probe(bool enabled) {
    probe_enabled = enabled;
    vorla_install_probe();
}

void note_resolution(double ratio, double scale, glm::ivec2 canvas, glm::ivec2 view) {
    // Pairs that begin with a string become object keys, while {canvas.x, canvas.y} becomes an
    // array.
    resolution = {{"ratio", ratio}, {"scale", scale}, {"canvas", {canvas.x, canvas.y}}, {"view", {view.x, view.y}}};
}

void note_frame(double milliseconds) {
    // The cap bounds memory when nobody collects: at 60 frames a second it is reached after about
    // 27 minutes of play, and later frames are dropped until vorla_frames clears the list.
    if (!probe_enabled || play_frames.size() >= 100000) return;
    // Between the first hop and the end of the game, as the desktop's frame bench counts.
    const auto* m = vorla::game::manager::ins();
    const auto* ui = vorla::game::uimanager::ins();
    if (m && ui && m->gameactive && m->state == "Jumping" && !(ui->countertext && ui->countertext->enabled()))
        play_frames.push_back(milliseconds);
}

} // namespace vorla::web
