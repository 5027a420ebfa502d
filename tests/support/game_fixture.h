/*
 * Builds a session from scene JSON with settings in a scratch folder, then lets a test step it and
 * look inside. What the session traces reaches a listener that appends it to a list, and helpers
 * such as start_game search that list between frames. Waits are measured in scene time, not wall
 * time, so their length does not depend on the machine's speed.
 */
#pragma once
// A whole game in-process, driven frame by frame at 60 frames a second, with its trace
// kept in memory.
#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/jsonl_trace.h"
#include "game/ball/ball.h"
#include "game/rules/manager.h"
#include "game/track/mapgenerator.h"
#include "game/ui/uimanager.h"
#include "platform/core/log.h"
#include "scene/scene_file.h"
#include "support/scratch_folder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vorla::test {

inline nlohmann::json default_scene_json() {
    std::ifstream in(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    std::stringstream text;
    text << in.rdbuf();
    // If the file could not be opened the text is empty, and parse throws.
    return nlohmann::json::parse(text.str());
}

// Every drawn row and every start row all plain "Normal" tiles.
inline nlohmann::json all_normal(nlohmann::json scene) {
    // Works on its own copy of the scene. The drawn list keeps its length with every entry
    // replaced by the first, while the two start lists are cut to their first entry. Each list's
    // first entry must therefore be the plain tile.
    auto& map = scene["mapgenerator"];
    const nlohmann::json normal = map["platformobjects"][0];
    for (auto& tile : map["platformobjects"]) tile = normal;
    map["normalplatformobjects"] = nlohmann::json::array({map["normalplatformobjects"][0]});
    map["allplatformobjects"] = nlohmann::json::array({map["allplatformobjects"][0]});
    map["normalplatformobjects"][0]["change"] = 0;
    map["allplatformobjects"][0]["change"] = 0;
    return scene;
}

// The time is the scene's, in seconds, or 0 for whatever is traced while the session is still
// being constructed.
struct Event {
    double t;
    std::string ev;
    nlohmann::json fields;
};

using TempDir = vorla::test::ScratchFolder;

class Game {
public:
    // Passing a settings file lets settings outlive one Game and be opened by the next; left
    // empty, they go into this Game's own folder.
    explicit Game(const nlohmann::json& scene_json = default_scene_json(), std::uint64_t seed = 7,
                  std::filesystem::path settings_file = {}, headless::RunOptions run = {}, game::Services services = {})
        : data_(scene::parse_scene(scene_json.dump(), "test scene")), trace_(nullptr, nullptr) {
        if (settings_file.empty()) settings_file = dir_.path() / "settings.sqlite";
        settings_ = platform::open_sqlite_settings(settings_file, log_);
        // Listening starts before the session is made, so events from its construction are kept.
        // The listener holds this, so a Game must stay where it was built.
        trace_.listen([this](std::string_view ev, const nlohmann::json& fields) {
            events.push_back({session_ ? session_->scene().time() : 0.0, std::string(ev), fields});
        });
        session_ = std::make_unique<app::Session>(data_, *settings_, log_, trace_, seed, std::move(services));
        runner_ = std::make_unique<headless::Runner>(*session_, trace_, std::move(run), seed);
    }

    engine::Scene& scene() { return session_->scene(); }
    game::manager& manager() { return *session_->built().manager; }
    game::ball& ball() { return *session_->built().ball; }
    game::mapgenerator& map() { return *session_->built().mapgenerator; }
    game::uimanager& ui() { return *session_->built().uimanager; }
    platform::SettingsStore& settings() { return *settings_; }
    app::Session& session() { return *session_; }
    headless::Runner& runner() { return *runner_; }

    void frame() { runner_->frame(); }
    void run(double seconds) {
        // The margin absorbs rounding: if 60 steps of 1/60 add up to just under 1, run(1) still
        // stops there instead of drawing a 61st frame.
        const double until = scene().time() + seconds;
        while (scene().time() < until - 1e-9) frame();
    }
    // Runs until `done` holds, at most `limit` seconds; returns whether it held.
    template <typename F>
    bool run_until(F done, double limit = 60) {
        const double until = scene().time() + limit;
        // The condition is tested before the time, so one that already holds costs no frame, and
        // one met by the last frame still counts.
        while (!done()) {
            if (scene().time() >= until) return false;
            frame();
        }
        return true;
    }
    void touch() { scene().pointer_down({540, 960}); }
    void drag(float dx) { scene().pointer_drag({dx, 0}); }

    // Touches, then runs until the first hop has begun.
    void start_game() {
        touch();
        // Hops are counted over all recorded events, so once one is on record this returns without
        // running a frame.
        run_until([&] { return count("hop") > 0; }, 5);
    }

    std::vector<Event> of(const std::string& ev) const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.ev == ev) out.push_back(e);
        return out;
    }
    std::size_t count(const std::string& ev) const { return of(ev).size(); }

    std::vector<Event> events;

private:
    // Members are destroyed in reverse order: the runner, then the session, then the trace,
    // settings, data and log they were given, and the folder holding the settings file last.
    TempDir dir_;
    platform::NullLog log_;
    scene::SceneData data_;
    std::unique_ptr<platform::SettingsStore> settings_;
    headless::JsonlTrace trace_;
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<headless::Runner> runner_;
};

} // namespace vorla::test
