#include "app/replay_watch.h"

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/audio/soundmanager.h"
#include "game/rules/manager.h"
#include "game/rules/rules_version.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/databasemanager.h"
#include "game/ui/uimanager.h"
#include "replay/replay.h"

#include <fmt/format.h>

#include <stdexcept>

namespace vorla::app {

namespace {

replay::Replay readable(const scene::SceneData& data, const std::string& base64) {
    replay::Replay r;
    try {
        r = replay::decode(replay::from_base64(base64));
    } catch (const replay::FormatError& e) {
        throw std::runtime_error(std::string("the replay cannot be read: ") + e.what());
    }
    if (r.rules_version != game::rules_version)
        throw std::runtime_error(
            fmt::format("the replay is of rules version {}, this game plays {}", r.rules_version, game::rules_version));
    if (r.scene_hash != data.tunables_hash) throw std::runtime_error("the replay was played on another scene");
    return r;
}

// Says over the watched game what it is and how to leave it.
void add_note(engine::Scene& scene) {
    auto& note = scene.create("watchnote").add<engine::Text>();
    note.anchor = {0.5f, 1};
    note.offset = {0, -70};
    note.size = {1000, 80};
    note.font_size = 40;
    note.bold = true;
    note.shadow = {0, 0, 0, 0.5f};
    note.shadow_offset = {0, 4};
    note.text = "WATCHING A TOP GAME - TAP TO LEAVE";
}

} // namespace

ReplayWatch::ReplayWatch(const scene::SceneData& data, const std::string& replay_base64) {
    replay::Replay r = readable(data, replay_base64);
    settings_ = platform::open_memory_settings(log_);
    headless::ReplayPlayer::prepare(*settings_, r);
    // Built with no instances in place, so its controllers publish themselves; those are
    // the ones put in place whenever it runs.
    in_place([&] {
        session_ = std::make_unique<Session>(data, *settings_, log_, trace_, r.seed);
        instances_ = {game::manager::ins(),         game::uimanager::ins(),        game::soundmanager::ins(),
                      game::databasemanager::ins(), game::AnalyticsManager::ins(), game::AdManager::ins()};
        // The pointer only ever leaves: it must not steer the recorded game.
        session_->scene().set_pointer_hit_test([this](engine::Vec2) { return &leave_; });
        add_note(session_->scene());
        player_.emplace(*session_, std::move(r));
    });
}

ReplayWatch::~ReplayWatch() {
    in_place([&] {
        player_.reset();
        session_.reset();
    });
}

void ReplayWatch::frame(double dt) {
    in_place([&] { player_->advance(dt); });
    // The back key quits the game on any screen; here it ends the watch instead.
    if (scene().back_pressed() || scene().quit_requested()) left_ = true;
}

void ReplayWatch::end_of_frame() {
    in_place([&] { scene().end_of_frame(); });
}

bool ReplayWatch::game_ended() const { return player_->ended(); }

bool ReplayWatch::done() const { return left_ || (game_ended() && !session_->built().manager->gameactive); }

int ReplayWatch::score() const { return player_->score(); }

ReplayWatch* WatchScreen::update() {
    if (watch_ && watch_->done()) watch_.reset();
    if (!wanted_.empty()) {
        try {
            watch_ = std::make_unique<ReplayWatch>(data_, wanted_);
        } catch (const std::runtime_error& e) {
            log_.write(std::string("Replay not shown: ") + e.what());
        }
        wanted_.clear();
    }
    return watch_.get();
}

} // namespace vorla::app
