#pragma once
#include "app/headless/replay_player.h"
#include "app/session.h"
#include "game/single_instances.h"
#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/core/trace.h"
#include "scene/scene_data.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorla::app {

// A leaderboard record's game, watched: the replay plays in a session of its own, beside the
// player's (which waits meanwhile), with no services, so nothing it does reaches the player's
// settings, leaderboard or analytics. A backend draws its scene instead of the player's and
// hands it the frames and the pointer. A touch or the back key leaves; so does the game's end,
// once its end card has played.
class ReplayWatch {
public:
    // Throws std::runtime_error with a one-line reason when the replay cannot be played here
    // (malformed, or of another scene or rules version).
    ReplayWatch(const scene::SceneData& data, const std::string& replay_base64);
    ~ReplayWatch();
    ReplayWatch(const ReplayWatch&) = delete;
    ReplayWatch& operator=(const ReplayWatch&) = delete;

    engine::Scene& scene() { return session_->scene(); }
    // The frame's simulation, and its end once it has been drawn.
    void frame(double dt);
    void end_of_frame();

    // Whether the watch is over: the viewer left, or the game ended and its end card is done.
    bool done() const;
    bool game_ended() const;
    int score() const;
    const replay::Replay& replay() const { return player_->replay(); }

private:
    class Leave : public engine::PointerHandler {
    public:
        explicit Leave(bool& left) : left_(left) {}
        void on_pointer_down() override { left_ = true; }

    private:
        bool& left_;
    };

    template <typename F>
    void in_place(F f) {
        game::instances_in_place turn(instances_);
        f();
    }

    platform::NullLog log_;
    platform::NullTrace trace_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<Session> session_;
    std::optional<headless::ReplayPlayer> player_;
    game::single_instances instances_;
    bool left_ = false;
    Leave leave_{left_};
};

// What a backend's loop shows: the player's session, or a record's game while one is watched.
// The game asks through requests(); the loop calls update() at each frame's start.
class WatchScreen {
public:
    WatchScreen(const scene::SceneData& data, platform::Log& log) : data_(data), log_(log) {}

    // For game::Services::watchreplay: the watch begins at the next frame's start.
    std::function<void(const std::string&)> requests() {
        return [this](const std::string& replay) { wanted_ = replay; };
    }
    // Begins a watch asked for and ends one that is done; the watch on show, or null. A replay
    // that cannot be shown is logged and the menu stays.
    ReplayWatch* update();

private:
    const scene::SceneData& data_;
    platform::Log& log_;
    std::string wanted_;
    std::unique_ptr<ReplayWatch> watch_;
};

} // namespace vorla::app
