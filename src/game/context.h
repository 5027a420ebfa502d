#pragma once
#include "engine/scene.h"
#include "game/rules/game_seeds.h"
#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/core/trace.h"

#include <functional>
#include <string>
#include <utility>

namespace vorla::platform {
class AdvertSdk;
class ClipSaver;
class CustomEvents;
class DesignEvents;
class OnScreenKeyboard;
class ScreenCapture;
class SocialSdk;
class Tracker;
namespace database {
class DatabaseClient;
}
} // namespace vorla::platform

namespace vorla::engine {
class AudioDevice;
}

namespace vorla::game {

// The services outside the scene that the controllers talk to. Any may be missing (tests
// of the rules run without them); a controller then drops its calls.
struct Services {
    vorla::platform::DesignEvents* design = nullptr;
    vorla::platform::CustomEvents* custom = nullptr;
    vorla::platform::Tracker* tracker = nullptr;
    vorla::platform::SocialSdk* social = nullptr;
    vorla::platform::AdvertSdk* adverts = nullptr;
    vorla::platform::database::DatabaseClient* database = nullptr;
    vorla::platform::OnScreenKeyboard* keyboard = nullptr;
    engine::AudioDevice* audio = nullptr;
    vorla::platform::ScreenCapture* capture = nullptr;
    // Saves clips of play the player asks for; without it there is no control for them.
    vorla::platform::ClipSaver* clips = nullptr;
    // Shows a leaderboard record's game from its replay (base64); without it the rows are
    // not for watching.
    std::function<void(const std::string& replay)> watchreplay;
    bool android = false;
    // Stands for the development editor: adverts never load there.
    bool development_editor = false;
};

// What the game's components reach outside the scene: the settings store, the log, the
// trace and the services. One per running game, handed to every component the scene
// builder makes.
struct Context {
    engine::Scene& scene;
    vorla::platform::SettingsStore& settings;
    vorla::platform::Log& log;
    vorla::platform::Trace& trace;
    Services services{};
    // Each game's own seed (the session's seed starts the sequence).
    GameSeeds seeds{};

    // The platform's log; the trace keeps a copy for replays.
    void write_log(std::string_view line) const {
        log.write(line);
        trace.record("log", {{"text", line}});
    }
    int get_int(std::string_view key) const { return settings.get_int(key); }
    std::string get_string(std::string_view key) const { return settings.get_string(key); }
    void set_int(std::string_view key, int value) const {
        settings.set_int(key, value);
        trace.record("settings", {{"key", key}, {"value", value}});
    }
    void set_string(std::string_view key, std::string_view value) const {
        settings.set_string(key, value);
        trace.record("settings", {{"key", key}, {"value", value}});
    }
    void delete_all_settings() const {
        settings.delete_all();
        trace.record("settings", {{"key", "*"}, {"value", nullptr}});
    }
};

// A component of the game: it keeps the context it was built with.
class GameComponent : public engine::Component {
public:
    explicit GameComponent(Context& context) : ctx(context) {}

protected:
    Context& ctx;
};

// The single instance a controller publishes when it is created. Only the instance itself
// clears it, when it goes. One per thread: a batch of bot games runs a scene per thread.
template <typename T>
class SingleInstance {
public:
    static T* ins() { return instance_; }
    // Puts `other` in the slot and returns what was there: how two sessions on one thread
    // take turns (see single_instances.h).
    static T* exchange(T* other) { return std::exchange(instance_, other); }

protected:
    // Publishes `self` unless an instance is already published.
    static void publish_if_empty(T* self) {
        if (!instance_) instance_ = self;
    }
    // Publishes `self`, replacing any earlier instance.
    static void publish(T* self) { instance_ = self; }
    static void withdraw(T* self) {
        if (instance_ == self) instance_ = nullptr;
    }

private:
    static inline thread_local T* instance_ = nullptr;
};

} // namespace vorla::game
