// The SDL_mixer device with a real mixer on SDL's dummy driver: it mixes in real time on
// its own thread exactly as with a sound card, only nobody hears it.
#include "support/audio_test_support.h"

#include "backend/sdl/sdl_mixer_device.h"
#include "engine/audio.h"
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorla::test {
namespace {

using engine::AudioSource;
using platform::SdlMixerDevice;

// Every test starts with a new device and scene over an empty log. Sounds play in real time, so
// tests wait for a position or a count to be reached rather than for a fixed time.
class SdlMixerDeviceTest : public ::testing::Test {
protected:
    SdlMixerDeviceTest() { reopen(); }

    // A fresh mixer (there is one at a time) and a fresh scene on it.
    void reopen(SdlMixerDevice::Settings settings = {}) {
        use_audio_driver("dummy");
        // The scene goes first because its sources belong to the old device. The old device must
        // then be gone before the new one opens the mixer.
        scene_.reset();
        device_.reset();
        device_.emplace(committed_sounds(), log, settings);
        scene_.emplace();
    }

    // The scene owns the source, so the reference is good only until the source is destroyed or
    // reopen() replaces the scene. Without a file the clip stays empty.
    AudioSource& source(const std::string& name, const std::string& file = {}, bool loop = false) {
        auto& s = scene().create(name).add<AudioSource>(device());
        if (!file.empty()) s.clip = device().load(file);
        s.loop = loop;
        return s;
    }

    SdlMixerDevice& device() { return *device_; }
    engine::Scene& scene() { return *scene_; }
    bool sounding(const AudioSource& s) const { return device_->voice_playing(s.source_id()); }
    // A source without a voice gives -1, so a wait for a later position cannot succeed on silence.
    // A check that the position is small would pass, which is why such checks go together with one
    // that the source sounds.
    double position(const AudioSource& s) const { return device_->voice_position(s.source_id()).value_or(-1); }

    KeptLog log;

private:
    // Declared before the scene so that it is destroyed after it, in the same order as in
    // reopen().
    std::optional<SdlMixerDevice> device_;
    std::optional<engine::Scene> scene_;
};

TEST_F(SdlMixerDeviceTest, OpensOnTheDummyDriver) {
    EXPECT_TRUE(device().available());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SdlMixerDeviceTest, OneShotsLayerOnSeparateChannels) {
    AudioSource& effects = source("effects");
    effects.play_one_shot(device().load("boost.wav"));
    effects.play_one_shot(device().load("fail.wav"));
    EXPECT_EQ(device().one_shots_playing(), 2);
    // The two clips differ in length, so the count falls from two to one before it reaches none.
    EXPECT_TRUE(wait_until([&] { return device().one_shots_playing() == 1; })) << "the shorter whoosh ends first";
    EXPECT_TRUE(wait_until([&] { return device().one_shots_playing() == 0; }));
}

TEST_F(SdlMixerDeviceTest, AFullPoolMakesTheOldestOneShotGiveWay) {
    SdlMixerDevice::Settings settings;
    // Two channels are enough to fill the pool, and the third one-shot then has to take one over.
    settings.one_shot_channels = 2;
    reopen(settings);
    AudioSource& effects = source("effects");
    const engine::AudioClip fail = device().load("fail.wav");
    effects.play_one_shot(fail);
    effects.play_one_shot(fail);
    effects.play_one_shot(device().load("pop_0.wav"));
    EXPECT_EQ(device().one_shots_playing(), 2);
    // The short pop took the first fail tone's channel, so it ends alone, well before the
    // remaining fail tone.
    ASSERT_TRUE(wait_until([&] { return device().one_shots_playing() < 2; }));
    EXPECT_EQ(device().one_shots_playing(), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SdlMixerDeviceTest, ASwitchedOffSourcePlaysNothingAndCutsWhatItPlayed) {
    AudioSource& effects = source("effects", "music_pad.wav", true);
    AudioSource& music = source("music", "music_arp.wav", true);
    // Despite its name, pop holds fail.wav.
    const engine::AudioClip pop = device().load("fail.wav");
    effects.play();
    music.play();
    effects.play_one_shot(pop);
    ASSERT_EQ(device().one_shots_playing(), 1);

    // Switching off must cut both kinds of sound at once, the looping voice and the one-shot.
    effects.set_enabled(false);
    EXPECT_EQ(device().one_shots_playing(), 0);
    EXPECT_FALSE(sounding(effects));
    // Playing while switched off is ignored and not kept for later: after switching on, only the
    // new one-shot counts.
    effects.play_one_shot(pop);
    effects.play();
    EXPECT_EQ(device().one_shots_playing(), 0);
    EXPECT_FALSE(sounding(effects));
    EXPECT_TRUE(sounding(music)) << "the other source plays on";

    effects.set_enabled(true);
    effects.play_one_shot(pop);
    EXPECT_EQ(device().one_shots_playing(), 1);
}

TEST_F(SdlMixerDeviceTest, MusicOffStopsBothLoopsAndPlayRestartsThemFromTheBeginning) {
    AudioSource& pad = source("pad", "music_pad.wav", true);
    AudioSource& arp = source("arp", "music_arp.wav", true);
    pad.play_on_start = true;
    arp.play_on_start = true;
    // play_on_start takes effect in the scene's first frame, so both loops begin together.
    scene().frame(1.0 / 60);
    ASSERT_TRUE(sounding(pad) && sounding(arp));
    // Past 0.6 s, a position under 0.4 s later on can only come from a new start.
    ASSERT_TRUE(wait_until([&] { return position(pad) > 0.6; }));
    EXPECT_NEAR(position(pad), position(arp), 0.1) << "started in one frame, the loops run together";

    pad.set_enabled(false);
    arp.set_enabled(false);
    EXPECT_FALSE(sounding(pad));
    EXPECT_FALSE(sounding(arp));

    pad.set_enabled(true);
    arp.set_enabled(true);
    // Gives play_on_start a frame in which it could fire a second time; it must not.
    scene().frame(1.0 / 60);
    EXPECT_FALSE(sounding(pad)) << "switching on alone does not restart";

    pad.play();
    arp.play();
    // Must hold before the positions are compared, since a silent source's -1 would also be below
    // 0.4.
    ASSERT_TRUE(sounding(pad) && sounding(arp));
    EXPECT_LT(position(pad), 0.4);
    EXPECT_LT(position(arp), 0.4);
}

TEST_F(SdlMixerDeviceTest, PlayWhilePlayingStartsOverAndKeepsGoing) {
    AudioSource& pad = source("pad", "music_pad.wav", true);
    pad.play();
    ASSERT_TRUE(wait_until([&] { return position(pad) > 0.6; }));
    pad.play();
    EXPECT_LT(position(pad), 0.4);
    // 0.45 lies above the 0.4 just checked, so the position has to move on after the restart and
    // not merely jump back.
    EXPECT_TRUE(wait_until([&] { return position(pad) > 0.45; })) << "the restarted voice is followed too";
}

TEST_F(SdlMixerDeviceTest, ALoopKeepsGoingPastItsEnd) {
    AudioSource& pop = source("pop", "pop_0.wav", true);
    pop.play();
    // The position is counted within the clip, not from the first play. Seen past 0.15 s and then
    // below 0.1 s, it must have gone round.
    ASSERT_TRUE(wait_until([&] { return position(pop) > 0.15; }));
    EXPECT_TRUE(wait_until([&] { return position(pop) < 0.1; })) << "wrapped round to the start";
    EXPECT_TRUE(sounding(pop));
    pop.stop();
    EXPECT_FALSE(sounding(pop));
}

TEST_F(SdlMixerDeviceTest, AMissingFileGivesOneLineAndPlaysNothing) {
    AudioSource& effects = source("effects", "pop_9.wav", true);
    EXPECT_TRUE(effects.clip.empty());
    // The line comes from loading, before anything has been played.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.count("pop_9.wav"), 1u);
    effects.play();
    effects.play_one_shot(effects.clip);
    EXPECT_FALSE(sounding(effects));
    EXPECT_EQ(device().one_shots_playing(), 0);
}

TEST_F(SdlMixerDeviceTest, AClipKeptPastItsDeviceIsSilentLater) {
    const engine::AudioClip kept = device().load("fail.wav");
    // Destroys the device that loaded the clip, while the clip itself lives on in this test.
    reopen();
    AudioSource& effects = source("effects");
    effects.play_one_shot(kept);
    EXPECT_EQ(device().one_shots_playing(), 0);
    // The same file loaded from the new device does play, so the silence came from the old clip
    // and not from the source.
    effects.play_one_shot(device().load("fail.wav"));
    EXPECT_EQ(device().one_shots_playing(), 1);
}

TEST_F(SdlMixerDeviceTest, ALateSourceWithoutAChannelIsNamedOnceAndStaysSilent) {
    std::vector<AudioSource*> sources;
    // With the default settings four sources get a channel for their voice, so the fifth, voice4,
    // goes without.
    for (int i = 0; i < 5; ++i) sources.push_back(&source("voice" + std::to_string(i), "music_pad.wav", true));
    for (AudioSource* s : sources) s->play();
    // Playing everything again asks for the missing channel a second time, yet the log must still
    // name voice4 only once.
    for (AudioSource* s : sources) s->play();
    EXPECT_EQ(log.count("voice4"), 1u);
    EXPECT_FALSE(sounding(*sources[4]));
    EXPECT_TRUE(sounding(*sources[3]));

    scene().destroy(sources[0]->object());
    // A frame of zero length lets the removal take effect without moving the clock. sources[0]
    // must not be used from here on.
    scene().frame(0);
    sources[4]->play();
    EXPECT_TRUE(sounding(*sources[4])) << "a removed source gives its channel back";
}

TEST_F(SdlMixerDeviceTest, TheDeviceItselfIgnoresPlaysOnASwitchedOffSource) {
    // Speaks to the device by id, with no AudioSource in between that could stop the plays itself.
    const auto id = device().add_source("direct");
    const engine::AudioClip fail = device().load("fail.wav");
    device().set_enabled(id, false);
    device().play_one_shot(id, fail);
    device().play(id, fail, true);
    EXPECT_EQ(device().one_shots_playing(), 0);
    EXPECT_FALSE(device().voice_playing(id));
    device().remove_source(id);
    // The id is no longer known to the device, and playing on it must do nothing.
    device().play_one_shot(id, fail);
    EXPECT_EQ(device().one_shots_playing(), 0) << "a removed source is gone";
}

TEST(SdlMixerDeviceWithoutSound, LogsOneLineAndPlaysOnSilently) {
    // SDL knows no driver of this name, so opening the audio fails as on a machine without sound.
    use_audio_driver("no-such-driver");
    KeptLog log;
    {
        SdlMixerDevice device(committed_sounds(), log);
        EXPECT_FALSE(device.available());
        engine::Scene scene;
        auto& music = scene.create("music").add<AudioSource>(device);
        // Loading from a device that could not open gives an empty clip and adds no line of its
        // own.
        music.clip = device.load("music_pad.wav");
        music.loop = true;
        music.play_on_start = true;
        scene.frame(1.0 / 60);
        music.play_one_shot(device.load("pop_0.wav"));
        music.set_enabled(false);
        EXPECT_TRUE(music.clip.empty());
        EXPECT_FALSE(device.voice_playing(music.source_id()));
        EXPECT_EQ(device.one_shots_playing(), 0);
    }
    // The choice of driver outlasts the device, so it is set back for the tests that follow.
    use_audio_driver("dummy");
    // Checked after the device is gone, so the single line covers opening, loading, playing and
    // closing together.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Audio unavailable"), std::string::npos) << log.lines[0];
}

} // namespace
} // namespace vorla::test
