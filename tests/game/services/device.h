#pragma once
// One install of the whole game, in-process: its own settings file, a real database client
// (observed), the desktop text field as its keyboard, and a name control on the menu wired
// the way the menu wires it. Frames run through the headless runner at 60 a second.
#include "board.h"
#include "observed_client.h"

#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/headless/scripted_keyboard.h"
#include "backend/text_entry/text_field_keyboard.h"
#include "engine/ui.h"
#include "game/rules/manager.h"
#include "game/ui/textinput.h"
#include "game/ui/uimanager.h"
#include "scene/scene_file.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>

namespace vorla::test {

inline scene::SceneData default_scene() {
    std::ifstream in(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    std::stringstream text;
    text << in.rdbuf();
    return scene::parse_scene(text.str(), "scene.json");
}

// Splits a text column into its lines.
inline std::vector<std::string> lines(const std::string& column) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = column.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(column.substr(start, nl - start));
    out.push_back(column.substr(start));
    return out;
}

struct DeviceOptions {
    std::string settings_name = "device";
    // Settings written before the game starts, as an earlier launch would have left them.
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<std::string, int>> ints;
    // Another server instead of the board's (a dead or odd one).
    std::string url;
    std::chrono::milliseconds read_timeout{5000};
    // The headless keyboard driven by the runner's script instead of the text field.
    bool scripted_keyboard = false;
    std::vector<headless::ScriptEvent> script;
    // Where a touch on a leaderboard line sends the record's replay (none: lines do nothing).
    std::function<void(const std::string&)> watchreplay;

    DeviceOptions& named(std::string name) {
        settings_name = std::move(name);
        return *this;
    }
    DeviceOptions& with(std::string key, std::string value) {
        strings.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    DeviceOptions& with(std::string key, int value) {
        ints.emplace_back(std::move(key), value);
        return *this;
    }
    DeviceOptions& server(std::string other_url, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        url = std::move(other_url);
        read_timeout = timeout;
        return *this;
    }
    DeviceOptions& scripted(std::vector<headless::ScriptEvent> events) {
        scripted_keyboard = true;
        script = std::move(events);
        return *this;
    }
};

class Device {
public:
    Device(const Board& board, DeviceOptions options = {})
        : data_(default_scene()), trace_(nullptr, nullptr),
          settings_(platform::open_sqlite_settings(board.dir() / (options.settings_name + ".settings"), log_)) {
        for (const auto& [key, value] : options.strings) settings_->set_string(key, value);
        for (const auto& [key, value] : options.ints) settings_->set_int(key, value);
        // A name, so the first launch does not wipe what was set above.
        if (!options.strings.empty() || !options.ints.empty()) settings_->set_string("reset", "resetted");

        auto config = board.config();
        if (!options.url.empty()) config.url = options.url;
        config.connect_timeout = std::chrono::milliseconds(500);
        config.read_timeout = options.read_timeout;
        client_ = std::make_unique<ObservedClient>(
            platform::database::make_database_client(config, queue_, *settings_, log_), *settings_);

        trace_.listen([this](std::string_view ev, const nlohmann::json& fields) {
            if (ev == "log") logged.push_back(fields["text"]);
            if (ev == "hop") ++hops_;
        });
        game::Services services;
        services.database = client_.get();
        services.watchreplay = options.watchreplay;
        services.keyboard =
            options.scripted_keyboard ? static_cast<platform::OnScreenKeyboard*>(&scripted_) : &keyboard;
        session_ = std::make_unique<app::Session>(data_, *settings_, log_, trace_, 7, services, &queue_);
        keyboard.set_scene(&session_->scene());
        add_name_control();
        headless::RunOptions run;
        run.keyboard = &scripted_;
        run.script = std::move(options.script);
        runner_ = std::make_unique<headless::Runner>(*session_, trace_, std::move(run), 7);
    }

    ~Device() { keyboard.set_scene(nullptr); }

    engine::Scene& scene() { return session_->scene(); }
    game::uimanager& ui() { return *session_->built().uimanager; }
    game::manager& manager() { return *session_->built().manager; }
    platform::SettingsStore& settings() { return *settings_; }
    ObservedClient& client() { return *client_; }
    std::string userid() { return settings_->get_string("userid"); }

    void frame() { runner_->frame(); }
    void run(double seconds) {
        const double until = scene().time() + seconds;
        while (scene().time() < until - 1e-9) frame();
    }
    template <typename F>
    bool run_until(F done, double limit = 10) {
        const double until = scene().time() + limit;
        while (!done()) {
            if (scene().time() >= until) return false;
            frame();
        }
        return true;
    }
    // Lets every request in flight, and whatever its completion starts, come back.
    void settle() { run(0.25); }

    // A finger on the player's name.
    void press_name() {
        auto* button = scene().find("namebutton")->get<engine::Button>();
        button->on_pointer_down();
    }

    // One game that ends as a miss with `score`; a new best's replay goes to `replay`.
    bool play_to_score(int score, std::string* replay = nullptr) {
        const int hops = hops_;
        scene().pointer_down({540, 960});
        if (!run_until([&] { return hops_ > hops; }, 5)) return false;
        manager().score = score;
        scene().pointer_drag({25, 0});
        if (!run_until([&] { return !manager().gameactive; }, 5)) return false;
        if (!replay) return true;
        *replay = manager().lastreplay;
        return !replay->empty();
    }

    std::vector<std::string> positions() { return lines(ui().leaderboardpositiontext->text); }
    std::vector<std::string> names() { return lines(ui().leaderboardnametext->text); }
    std::vector<std::string> scores() { return lines(ui().leaderboardscoretext->text); }
    std::string rank() { return ui().highscorerank->text; }
    game::leaderboard_pager& pager() { return *ui().leaderboardpager; }

    bool logged_line(const std::string& prefix) const {
        for (const auto& line : logged)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }

    text_entry::TextFieldKeyboard keyboard;
    std::vector<std::string> logged; // the game's log lines

private:
    // The name on the menu opens the keyboard. Wires the menu's name control the way the
    // menu builder is to wire it, unless it already is.
    void add_name_control() {
        engine::GameObject* name = scene().find("namebutton");
        if (!name) name = &scene().create("namebutton", ui().menupanel);
        if (name->get<game::textinput>()) return;
        auto* button = name->get<engine::Button>();
        if (!button) button = &name->add<engine::Button>();
        auto& entry = name->add<game::textinput>(session_->context());
        button->action = [&entry] { entry.openkeyboard(); };
    }

    scene::SceneData data_;
    platform::NullLog log_;
    platform::MainThreadQueue queue_;
    headless::JsonlTrace trace_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<ObservedClient> client_;
    headless::ScriptedKeyboard scripted_;
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<headless::Runner> runner_;
    int hops_ = 0;
};

} // namespace vorla::test
