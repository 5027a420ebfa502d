// The sound controller on the real mixer (no sound card needed): effects by number, the two
// switches, their icons and their persistence across a relaunch.
#include "app/session.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "engine/audio.h"
#include "engine/game_object.h"
#include "game/audio/soundmanager.h"
#include "game/ui/uimanager.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "scene/scene_file.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace vorla {
namespace {

class SoundTest : public ::testing::Test {
protected:
    // Set before a device is opened, because SDL reads the variable when audio starts; the last
    // argument replaces a value already in the environment.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    void SetUp() override {
        std::random_device rd;
        // The random number keeps test processes running side by side off each other's settings
        // file.
        folder_ = std::filesystem::temp_directory_path() / ("vorla-sound-" + std::to_string(rd()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // The session goes first, as it was given the device and the settings; the folder is
        // removed last, once the settings store is gone.
        session_.reset();
        device_.reset();
        settings_.reset();
        std::filesystem::remove_all(folder_);
    }

    // A launch of the game on the settings file of this test.
    void launch() {
        // A second call within a test acts as a relaunch: the old session and device go but the
        // folder stays, so the new settings store reads what the earlier launch saved.
        session_.reset();
        device_.reset();
        settings_ = platform::open_sqlite_settings(folder_ / "settings.sqlite", log_);
        device_ = std::make_unique<platform::SdlMixerDevice>(std::string(VORLA_SOURCE_ASSETS) + "/sounds", log_);
        ASSERT_TRUE(device_->available());
        game::Services services;
        services.audio = device_.get();
        const auto data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
        session_ = std::make_unique<app::Session>(data, *settings_, log_, trace_, 1, services);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            session_->scene().frame(1.0 / 60);
            session_->scene().end_of_frame();
        }
    }
    // Looked up at each call, since a second launch() replaces the session; to be used only after
    // launch().
    game::soundmanager& sound() { return *game::soundmanager::ins(); }
    bool icon(const std::array<engine::GameObject*, 2>& icons, int i) { return icons[i]->active_self(); }
    const game::soundimagedata& icons() { return game::uimanager::ins()->sound; }
    // True only while both loops play, so false may mean that just one has stopped. The test that
    // switches music off therefore asks for each voice.
    bool music_playing() {
        return device_->voice_playing(sound().music[0]->source_id()) &&
               device_->voice_playing(sound().music[1]->source_id());
    }

    std::filesystem::path folder_;
    platform::NullLog log_;
    platform::NullTrace trace_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<platform::SdlMixerDevice> device_;
    std::unique_ptr<app::Session> session_;
};

TEST_F(SoundTest, AFreshInstallPlaysMusicAndEffectsAndShowsBothOnIcons) {
    launch();
    EXPECT_TRUE(music_playing());
    EXPECT_TRUE(icon(icons().musicobjects, 0));
    EXPECT_FALSE(icon(icons().musicobjects, 1));
    EXPECT_TRUE(icon(icons().soundeffectobjects, 0));
    sound().play(0);
    sound().play(5);
    // The two music loops are playing as well, so a count of 2 also shows that they are not
    // one-shots.
    EXPECT_EQ(device_->one_shots_playing(), 2) << "effects layer over each other";
}

TEST_F(SoundTest, EffectsOffPlaysNothingAndLeavesTheMusicPlaying) {
    launch();
    sound().processsoundeffect();
    // The stored number is 1 when effects are off, the reverse of what the key suggests.
    EXPECT_EQ(settings_->get_int("soundeffect"), 1);
    sound().play(5);
    EXPECT_EQ(device_->one_shots_playing(), 0);
    EXPECT_TRUE(music_playing());
    EXPECT_TRUE(icon(icons().soundeffectobjects, 1));
    EXPECT_FALSE(icon(icons().soundeffectobjects, 0));
    sound().processsoundeffect();
    sound().play(5);
    // Only the new effect counts: the one asked for while effects were off was dropped, not held
    // back.
    EXPECT_EQ(device_->one_shots_playing(), 1);
}

TEST_F(SoundTest, MusicOffStopsBothLoopsAndOnRestartsThemFromTheBeginning) {
    launch();
    frames(60);
    sound().processmusic();
    EXPECT_FALSE(device_->voice_playing(sound().music[0]->source_id()));
    EXPECT_FALSE(device_->voice_playing(sound().music[1]->source_id()));
    sound().play(1);
    EXPECT_EQ(device_->one_shots_playing(), 1) << "effects go on without music";
    sound().processmusic();
    ASSERT_TRUE(music_playing());
    const auto position = device_->voice_position(sound().music[0]->source_id());
    ASSERT_TRUE(position.has_value());
    // A small bound and not 0, because the mixer may have played a little between the restart and
    // this reading.
    EXPECT_LT(*position, 0.2) << "from the beginning, not where it stopped";
}

TEST_F(SoundTest, TheSwitchesSurviveARelaunch) {
    launch();
    sound().processmusic();
    sound().processsoundeffect();
    launch();
    EXPECT_FALSE(music_playing()) << "the first frame never starts music that is switched off";
    EXPECT_TRUE(icon(icons().musicobjects, 1));
    EXPECT_TRUE(icon(icons().soundeffectobjects, 1));
    sound().play(0);
    EXPECT_EQ(device_->one_shots_playing(), 0);
}

TEST_F(SoundTest, ANumberOutsideTheListPlaysNothing) {
    launch();
    // Effects are switched on here, so the silence is due to the numbers: one beyond the list's
    // end, one below zero.
    sound().play(99);
    sound().play(-1);
    EXPECT_EQ(device_->one_shots_playing(), 0);
}

} // namespace
} // namespace vorla
