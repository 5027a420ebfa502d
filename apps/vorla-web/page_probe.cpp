#include "page_probe.h"

#include "game/ball/ball.h"
#include "game/rules/manager.h"
#include "game/ui/uimanager.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

bool probe_enabled = false;

std::string text_of(const vorla::engine::Text* text) { return text ? text->text : std::string{}; }

} // namespace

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
        }
    }
    answer = state.dump();
    return answer.c_str();
}

EM_JS(void, vorla_install_probe, (), {
    Module.vorlaProbe = function() { return JSON.parse(UTF8ToString(_vorla_probe())); };
});

namespace vorla::web {

void install_page_probe(bool enabled) {
    probe_enabled = enabled;
    vorla_install_probe();
}

} // namespace vorla::web
