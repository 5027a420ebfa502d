#pragma once
// A whole game in-process with the services this device has: analytics journals and the
// house advert in a scratch folder, their completions on the session's queue, and adverts
// closed by the headless presenter after 3 s of game time. The trace is kept in memory,
// with the thread that recorded each event.
#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/headless_advert_presenter.h"
#include "backend/headless/jsonl_trace.h"
#include "game/rules/manager.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsManager.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "scene/scene_file.h"
#include "support/scratch_folder.h"
#include "wiring/local_services.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorla::test {

using nlohmann::json;

inline json scene_json() {
    std::ifstream in(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// Every tile a plain "Normal" one, so a game can be ended at will by steering into a gap.
inline json all_normal(json scene) {
    auto& map = scene["mapgenerator"];
    const json normal = map["platformobjects"][0];
    for (auto& tile : map["platformobjects"]) tile = normal;
    for (const char* table : {"normalplatformobjects", "allplatformobjects"}) {
        map[table] = json::array({map[table][0]});
        map[table][0]["change"] = 0;
    }
    return scene;
}

using ScratchFolder = vorla::test::ScratchFolder;

// One analytics call as a line: "<service> <name> <value, params or data>", or
// "<service> <call>" for an initialisation.
inline std::string describe_call(const json& f) {
    std::string line = f["service"].get<std::string>() + " ";
    if (f.contains("call")) return line + f["call"].get<std::string>();
    line += f["name"].get<std::string>() + " ";
    if (f.contains("value")) return line + f["value"].dump();
    if (f.contains("params")) return line + f["params"].dump();
    return line + f["data"].get<std::string>();
}

inline bool is_advert_line(std::string_view line) {
    return line.find("ADMOB") != std::string_view::npos || line.find("INTERSTITIALS") != std::string_view::npos;
}

struct Recorded {
    double t;
    std::string ev;
    json fields;
    std::thread::id thread;
};

struct GameSetup {
    json scene = scene_json();
    // Written to the settings store before the session is built; the first-launch wipe is
    // marked done, so they survive it.
    std::map<std::string, int> preset;
    bool android = false;
    headless::RunOptions run;

    GameSetup& with_scene(json value) {
        scene = std::move(value);
        return *this;
    }
    GameSetup& with_setting(const std::string& key, int value) {
        preset[key] = value;
        return *this;
    }
    GameSetup& on_android(bool value) {
        android = value;
        return *this;
    }
};

class ServicesGame {
public:
    // `folder` is the user's data folder: pass the same one to relaunch on the same store.
    ServicesGame(const std::filesystem::path& folder, GameSetup setup = {})
        : data_(scene::parse_scene(setup.scene.dump(), "test scene")), trace_(nullptr, nullptr) {
        settings_ = platform::open_sqlite_settings(folder / "settings.sqlite", log_);
        if (!setup.preset.empty()) settings_->set_string("reset", "resetted");
        for (const auto& [key, value] : setup.preset) settings_->set_int(key, value);
        trace_.listen([this](std::string_view ev, const json& fields) {
            events.push_back(
                {session_ ? session_->scene().time() : 0.0, std::string(ev), fields, std::this_thread::get_id()});
        });
        local_ = std::make_unique<app::LocalServices>(data_.services, folder, VORLA_SOURCE_ASSETS, queue_, log_, trace_,
                                                      *settings_, presenter_, nullptr);
        game::Services services = local_->services();
        services.android = setup.android;
        session_ = std::make_unique<app::Session>(data_, *settings_, log_, trace_, 7, services, &queue_);
        local_->keep_install_id(*settings_);
        setup.run.adverts = &presenter_;
        runner_ = std::make_unique<headless::Runner>(*session_, trace_, std::move(setup.run), 7);
    }

    // The scene goes first: its advert handle is destroyed, and traced, while the runner
    // that listens to the trace is still there.
    ~ServicesGame() { session_.reset(); }
    ServicesGame(const ServicesGame&) = delete;
    ServicesGame& operator=(const ServicesGame&) = delete;

    engine::Scene& scene() { return session_->scene(); }
    game::manager& manager() { return *session_->built().manager; }
    game::AdManager& ads() { return *game::AdManager::ins(); }
    game::AnalyticsManager& analytics() { return *game::AnalyticsManager::ins(); }
    platform::SettingsStore& settings() { return *settings_; }
    platform::MainThreadQueue& queue() { return queue_; }
    headless::Runner& runner() { return *runner_; }
    const app::LocalServices& local() const { return *local_; }

    void frame() { runner_->frame(); }
    void run(double seconds) {
        const double until = scene().time() + seconds;
        while (scene().time() < until - 1e-9) frame();
    }
    template <typename F>
    bool run_until(F done, double limit = 30) {
        const double until = scene().time() + limit;
        while (!done()) {
            if (scene().time() >= until) return false;
            frame();
        }
        return true;
    }

    // The events from index `from` on, of kind `ev`.
    std::vector<Recorded> of(const std::string& ev, std::size_t from = 0) const {
        std::vector<Recorded> out;
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].ev == ev) out.push_back(events[i]);
        return out;
    }
    std::size_t count(const std::string& ev, std::size_t from = 0) const { return of(ev, from).size(); }
    std::vector<std::string> logs(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (const auto& e : of("log", from)) out.push_back(e.fields["text"]);
        return out;
    }
    // The advert controller's own log lines (other controllers log too).
    std::vector<std::string> advert_logs(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (auto& line : logs(from))
            if (is_advert_line(line)) out.push_back(line);
        return out;
    }
    // Advert events carrying this action, from index `from` on.
    std::size_t adverts(const std::string& action, std::size_t from = 0) const {
        std::size_t n = 0;
        for (const auto& e : of("advert", from)) n += e.fields["action"] == action;
        return n;
    }
    // The analytics calls from index `from` on, each described as by describe_call.
    std::vector<std::string> calls(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (const auto& e : of("analytics", from)) out.push_back(describe_call(e.fields));
        return out;
    }
    std::size_t mark() const { return events.size(); }

    std::vector<Recorded> events;

private:
    platform::NullLog log_;
    scene::SceneData data_;
    std::unique_ptr<platform::SettingsStore> settings_;
    // Declared before the services, whose workers post to it until they have stopped.
    platform::MainThreadQueue queue_;
    platform::HeadlessAdvertPresenter presenter_{3.0};
    headless::JsonlTrace trace_;
    std::unique_ptr<app::LocalServices> local_;
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<headless::Runner> runner_;
};

} // namespace vorla::test
