// The window's frame behind the house advert: the scene's clock and the mixer hold while it
// shows, the advert's close timer runs, and both go on from where they were once it closes.
#include "support/audio_test_support.h"

#include "backend/gl/advert_layout.h"
#include "backend/sdl/advert_hold.h"
#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "engine/audio.h"
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorla::test {
namespace {

// Quits on the back key, as the game's screen controller does on every screen.
struct BackQuits final : engine::Component {
    // Runs only if components are still updated while the clock is held, which is what the second
    // test relies on to see the quit.
    void on_update() override {
        if (scene().back_pressed()) scene().quit();
    }
};

TEST(AdvertHold, TheGameAndItsMusicHoldBehindTheAdvertAndResumeWhereTheyWere) {
    // The driver has to be chosen before the device below opens the mixer.
    use_audio_driver("dummy");
    KeptLog log;
    platform::SdlMixerDevice device(committed_sounds(), log);
    ASSERT_TRUE(device.available());
    engine::Scene scene;
    auto& music = scene.create("music").add<engine::AudioSource>(device);
    music.clip = device.load("music_pad.wav");
    music.loop = true;
    // The close control is due after 0.5 s. The 40 held frames further down add up to about 0.67
    // s, enough to bring it out.
    sdl::AdvertOverlay overlay(0.5);
    sdl::AdvertHold hold(scene, overlay, device);

    hold.frame(1.0 / 60);
    music.play();
    // The voice must be well past the start, so that the position held later is a real place in
    // the clip and not zero. A missing voice counts as 0 and keeps the wait going.
    ASSERT_TRUE(wait_until([&] { return device.voice_position(music.source_id()).value_or(0) > 0.2; }));

    bool closed = false;
    overlay.present(std::make_shared<platform::AdvertCreative>(), [&] { closed = true; });
    // The hold takes effect in the first frame that finds the advert showing, so the reference
    // clock and position are read only after it.
    hold.frame(1.0 / 60);
    EXPECT_TRUE(hold.holding());
    const double held_time = scene.time();
    const double held_at = *device.voice_position(music.source_id());
    // The mixer runs in real time on its own thread. Without the hold these 150 ms would move the
    // voice by about 0.15 s, five times the 0.03 s allowed below.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (int i = 0; i < 40; ++i) hold.frame(1.0 / 60);
    hold.end_of_frame();
    EXPECT_EQ(scene.time(), held_time) << "no game time passes behind the advert";
    EXPECT_NEAR(*device.voice_position(music.source_id()), held_at, 0.03) << "the music waits";
    EXPECT_TRUE(overlay.close_visible()) << "the advert's own timer ran";
    EXPECT_FALSE(closed);

    // The player taps the close control.
    const gl::ScreenMapping screen{{108, 192}, {108, 192}};
    SDL_Event tap{};
    tap.type = SDL_FINGERDOWN;
    // The creative above was given no size, so the layout is asked for with {0, 0} too. Finger
    // events carry fractions of the window, hence the divisions by 108 and 192.
    const engine::Vec2 close = gl::AdvertLayout::of({108, 192}, {0, 0}).close_centre;
    tap.tfinger.x = close.x / 108;
    tap.tfinger.y = close.y / 192;
    // The finger going down is enough: no release is sent before closed is checked.
    EXPECT_TRUE(overlay.handle(tap, screen));
    ASSERT_TRUE(closed);

    hold.frame(0.1);
    EXPECT_FALSE(hold.holding());
    // Had the held frames been counted, the clock would be about 0.67 s further on, far outside
    // this tolerance.
    EXPECT_NEAR(scene.time(), held_time + 0.1, 0.021) << "the clock goes on from where it stood";
    EXPECT_TRUE(wait_until([&] { return device.voice_position(music.source_id()).value_or(0) > held_at + 0.05; }))
        << "the music goes on from where it stopped";
    EXPECT_FALSE(device.held());
}

TEST(AdvertHold, TheBackKeyStillQuitsBehindTheAdvert) {
    use_audio_driver("dummy");
    KeptLog log;
    platform::SdlMixerDevice device(committed_sounds(), log);
    engine::Scene scene;
    scene.create("ui").add<BackQuits>();
    sdl::AdvertOverlay overlay;
    sdl::AdvertHold hold(scene, overlay, device);
    hold.frame(1.0 / 60);
    overlay.present(std::make_shared<platform::AdvertCreative>(), [] {});
    // This frame starts the hold, so the back key below is pressed when the advert already covers
    // the game.
    hold.frame(1.0 / 60);
    scene.press_back();
    hold.frame(1.0 / 60);
    EXPECT_TRUE(hold.holding());
    EXPECT_TRUE(scene.quit_requested());
}

} // namespace
} // namespace vorla::test
