// The engine's audio sources driving the recording device, inside a real scene.
#include "support/audio_test_support.h"

#include "backend/headless/recording_audio_device.h"
#include "engine/audio.h"
#include "engine/scene.h"
#include "platform/core/trace.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using engine::AudioSource;
using platform::AudioEvent;
using Action = AudioEvent::Action;

// Stands in for the sound controller's first-frame step with music stored as off.
class SwitchOffOnFirstFrame final : public engine::Component {
public:
    // The pointers are borrowed: the sources belong to objects in the scene and have to be alive
    // when the first frame runs.
    explicit SwitchOffOnFirstFrame(std::vector<AudioSource*> sources) : sources_(std::move(sources)) {}

protected:
    void on_first_frame() override {
        for (AudioSource* source : sources_) source->set_enabled(false);
    }

private:
    std::vector<AudioSource*> sources_;
};

class AudioSourceTest : public ::testing::Test {
protected:
    // The music pair and an effects source, wired the way a scene load does it.
    void build(bool switch_music_off_first = false, bool switch_music_off_last = false) {
        // Held until the method returns, so clips and flags are all set before the sources come to
        // life; play_on_start would otherwise have nothing settled to act on.
        engine::Scene::Build build(scene);
        // The object is created ahead of the music so that it comes first in the scene, but its
        // component needs the sources' pointers and can be added only after they exist.
        engine::GameObject* early = switch_music_off_first ? &scene.create("controller") : nullptr;
        pad = &music_source("pad", "music_pad.wav");
        arp = &music_source("arp", "music_arp.wav");
        effects = &scene.create("effects").add<AudioSource>(device);
        if (early) early->add<SwitchOffOnFirstFrame>(std::vector{pad, arp});
        if (switch_music_off_last) scene.create("controller").add<SwitchOffOnFirstFrame>(std::vector{pad, arp});
    }

    AudioSource& music_source(const std::string& name, const std::string& file) {
        auto& source = scene.create(name).add<AudioSource>(device);
        source.clip = device.load(file);
        source.loop = true;
        source.play_on_start = true;
        return source;
    }

    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            scene.frame(1.0 / 60);
            scene.end_of_frame();
        }
    }

    // Switching off is enough to end the loops. Switching on does not bring them back, so play()
    // has to follow, and it comes after both sources are enabled, which fixes the order of the
    // recorded events.
    void switch_music(bool on) {
        pad->set_enabled(on);
        arp->set_enabled(on);
        if (!on) return;
        pad->play();
        arp->play();
    }

    // Declaration order matters: the device writes to the log, and the sources in the scene use
    // the device. Members are destroyed in reverse, so the scene goes before the device, and the
    // device before the log.
    KeptLog log;
    platform::RecordingAudioDevice device{committed_sounds(), log};
    engine::Scene scene;
    engine::AudioClip pop_low = device.load("pop_0.wav");
    engine::AudioClip pop_high = device.load("pop_4.wav");
    // Null until build() has run, and owned by the scene afterwards; a pointer is no longer usable
    // once its object has been destroyed.
    AudioSource* pad = nullptr;
    AudioSource* arp = nullptr;
    AudioSource* effects = nullptr;
};

const AudioEvent pad_starts{Action::play, "pad", "music_pad.wav", true};
const AudioEvent arp_starts{Action::play, "arp", "music_arp.wav", true};

TEST_F(AudioSourceTest, MusicStartsLoopingOnTheFirstUpdateAfterTheSceneLoads) {
    build();
    EXPECT_TRUE(device.events().empty()) << "nothing sounds while the scene is still being created";
    frames();
    EXPECT_EQ(device.events(), (std::vector{pad_starts, arp_starts}));
    // Thirty more frames would show a source that starts its clip again on each update.
    frames(30);
    EXPECT_EQ(device.events().size(), 2u) << "play_on_start fires once";
    EXPECT_EQ(device.looping("pad"), "music_pad.wav");
    EXPECT_EQ(device.looping("arp"), "music_arp.wav");
    EXPECT_TRUE(log.lines.empty());
}

// Music stored as off: whichever object's first frame runs first, the music never starts,
// and switching it back on stays quiet until the game calls play().
class AudioSourceMusicOffAtLaunch : public AudioSourceTest, public ::testing::WithParamInterface<bool> {};

// With the controller last, the music objects have their first frame before the switch-off, so a
// source that started playing in that step would leave a play event here. Both orders have to give
// the same two disables.
TEST_P(AudioSourceMusicOffAtLaunch, NeverStartsAndWaitsForPlay) {
    const bool controller_first = GetParam();
    build(controller_first, !controller_first);
    frames(10);
    EXPECT_EQ(device.events(), (std::vector<AudioEvent>{{Action::disable, "pad"}, {Action::disable, "arp"}}));

    device.clear();
    pad->set_enabled(true);
    arp->set_enabled(true);
    // Ten frames give a postponed play_on_start time to show itself; the missed start must not be
    // made up for once the source is enabled.
    frames(10);
    EXPECT_EQ(device.events(), (std::vector<AudioEvent>{{Action::enable, "pad"}, {Action::enable, "arp"}}));
    EXPECT_EQ(device.looping("pad"), "");

    device.clear();
    pad->play();
    arp->play();
    frames();
    EXPECT_EQ(device.events(), (std::vector{pad_starts, arp_starts}));
}

INSTANTIATE_TEST_SUITE_P(ControllerOrder, AudioSourceMusicOffAtLaunch, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ControllerBeforeMusic" : "ControllerAfterMusic";
});

TEST_F(AudioSourceTest, SwitchingMusicOffStopsBothLoopsAndOnAgainRestartsThem) {
    build();
    frames();
    // Clearing drops the events of the start, so the comparisons below cover just what the
    // switching causes.
    device.clear();

    switch_music(false);
    EXPECT_EQ(device.looping("pad"), "");
    EXPECT_EQ(device.looping("arp"), "");
    pad->play_one_shot(pop_low);
    // A request made while off is dropped, not kept for later: after switching on again, the pad
    // has one play event, the one from switch_music().
    pad->play();
    frames(5);
    EXPECT_EQ(device.events(), (std::vector<AudioEvent>{{Action::disable, "pad"}, {Action::disable, "arp"}}))
        << "a switched-off source plays nothing, not even when asked";

    device.clear();
    switch_music(true);
    EXPECT_EQ(device.events(),
              (std::vector<AudioEvent>{{Action::enable, "pad"}, {Action::enable, "arp"}, pad_starts, arp_starts}));
    EXPECT_EQ(device.looping("pad"), "music_pad.wav");
}

TEST_F(AudioSourceTest, SwitchedOffEffectsPlayNothingAndLeaveTheMusicPlaying) {
    build();
    frames();
    effects->set_enabled(false);
    effects->play_one_shot(pop_low);
    EXPECT_TRUE(device.one_shots().empty());
    EXPECT_EQ(device.looping("pad"), "music_pad.wav");

    effects->set_enabled(true);
    effects->play_one_shot(pop_high);
    // The list holds pop_4.wav alone, which also shows that the pop_0.wav asked for while off was
    // not saved up.
    EXPECT_EQ(device.one_shots(), std::vector<std::string>{"pop_4.wav"});
}

TEST_F(AudioSourceTest, OneShotsLayerWithoutTouchingTheLoops) {
    build();
    frames();
    effects->play_one_shot(pop_low);
    effects->play_one_shot(pop_high);
    effects->play_one_shot(pop_low);
    EXPECT_EQ(device.one_shots(), (std::vector<std::string>{"pop_0.wav", "pop_4.wav", "pop_0.wav"}));
    effects->stop();
    EXPECT_EQ(device.looping("pad"), "music_pad.wav") << "stopping one source leaves the others";
}

TEST_F(AudioSourceTest, AnEmptyClipPlaysNothing) {
    build();
    frames();
    device.clear();
    // A sound that cannot be found gives an empty clip and one line in the log, not an exception,
    // so a caller may go on and pass the clip to either way of playing.
    const engine::AudioClip lost = device.load("pop_9.wav");
    ASSERT_TRUE(lost.empty());
    EXPECT_EQ(log.count("pop_9.wav"), 1u);
    effects->play_one_shot(lost);
    effects->clip = lost;
    effects->play();
    EXPECT_TRUE(device.events().empty());
}

TEST_F(AudioSourceTest, DeactivatedOrDestroyedObjectsFallSilent) {
    build();
    frames();
    device.clear();

    // Deactivating the object reaches the device as the same disable event that set_enabled(false)
    // gives, and the play() that follows is ignored.
    pad->object().set_active(false);
    EXPECT_EQ(device.looping("pad"), "");
    pad->play();
    // Destroying the object has to end its loop too, seen as a single disable for the arp. The arp
    // pointer must not be used after this.
    scene.destroy(arp->object());
    frames();
    EXPECT_EQ(device.events(), (std::vector<AudioEvent>{{Action::disable, "pad"}, {Action::disable, "arp"}}));

    device.clear();
    pad->object().set_active(true);
    frames(3);
    EXPECT_EQ(device.events(), (std::vector<AudioEvent>{{Action::enable, "pad"}})) << "coming back does not restart";
}

TEST_F(AudioSourceTest, ASourceSwitchedOffWhileASceneIsBuildingIsAlreadySilent) {
    build();
    frames();
    {
        // The switch-off reaches the device only when the build ends; the source must not
        // play in between.
        engine::Scene::Build wiring(scene);
        effects->set_enabled(false);
        effects->play_one_shot(pop_low);
    }
    EXPECT_TRUE(device.one_shots().empty());
}

// Speaks to the device directly, without an AudioSource, because the device has to refuse sounds
// by itself and not lean on the checks made by the component.
TEST_F(AudioSourceTest, TheRecordingDeviceKeepsToTheRulesOfARealDevice) {
    const auto id = device.add_source("direct");
    device.set_enabled(id, false);
    device.play_one_shot(id, pop_low);
    device.play(id, pop_low, true);
    EXPECT_EQ(device.events(), (std::vector<AudioEvent>{{Action::disable, "direct"}}));
    device.set_enabled(id, true);
    device.play_one_shot(id, engine::AudioClip("absent.wav", nullptr));
    device.remove_source(id);
    device.play_one_shot(id, pop_low);
    // The two events are the disable and the enable; removing the source adds none.
    EXPECT_EQ(device.events().size(), 2u) << "empty clips and removed sources play nothing";
}

// A long session records without end: the device keeps only its latest events.
TEST_F(AudioSourceTest, TheRecordingDeviceKeepsItsLatestEventsAndNoMore) {
    platform::RecordingAudioDevice bounded(committed_sounds(), log, nullptr, 10);
    const auto id = bounded.add_source("effects");
    for (int i = 0; i < 95; ++i) bounded.play_one_shot(id, i % 2 ? pop_low : pop_high);
    ASSERT_GE(bounded.events().size(), 10u);
    // Up to twice the limit is accepted, which leaves the device free to drop old events in
    // batches instead of one at each new event.
    EXPECT_LE(bounded.events().size(), 20u);
    const auto shots = bounded.one_shots();
    EXPECT_EQ(shots.back(), pop_high.name()) << "the 95th, the latest";
    // The shots alternate between two clips, so a single one lost from the middle would leave two
    // equal neighbours.
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i], shots[i - 1]) << "a run of the latest, in order";
}

TEST_F(AudioSourceTest, SourcesBeforeCreationStaySilent) {
    auto& sleeping = scene.create("sleeping");
    // The object is inactive before the source is added, so the source has not registered with the
    // device; id 0 means that it has none, and play requests end there.
    sleeping.set_active(false);
    auto& source = sleeping.add<AudioSource>(device);
    source.clip = pop_low;
    source.play();
    source.play_one_shot(pop_low);
    EXPECT_EQ(source.source_id(), 0u);
    EXPECT_TRUE(device.events().empty());
}

class KeptTrace final : public platform::Trace {
public:
    // The name is copied into a string because the view need not outlive the call, while the
    // fields are passed by value and can be moved.
    void record(std::string_view ev, nlohmann::json fields) override {
        events.push_back({std::string(ev), std::move(fields)});
    }
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

TEST(AudioSourceTrace, EachRecordedEventIsAnAudioTraceEvent) {
    KeptLog log;
    KeptTrace trace;
    platform::RecordingAudioDevice device(committed_sounds(), log, &trace);
    engine::Scene scene;
    auto& source = scene.create("effects").add<AudioSource>(device);
    source.clip = device.load("music_pad.wav");
    source.loop = true;
    source.play();
    source.play_one_shot(device.load("fail.wav"));
    source.set_enabled(false);

    // Stops the test here if events are missing, since the checks below index the list. The fields
    // depend on the action: play carries a loop flag, a one-shot has none, and a disable names
    // just its source.
    ASSERT_EQ(trace.events.size(), 3u);
    for (const auto& [ev, fields] : trace.events) EXPECT_EQ(ev, "audio");
    EXPECT_EQ(trace.events[0].second,
              (nlohmann::json{{"action", "play"}, {"source", "effects"}, {"clip", "music_pad.wav"}, {"loop", true}}));
    EXPECT_EQ(trace.events[1].second,
              (nlohmann::json{{"action", "one_shot"}, {"source", "effects"}, {"clip", "fail.wav"}}));
    EXPECT_EQ(trace.events[2].second, (nlohmann::json{{"action", "disable"}, {"source", "effects"}}));
}

} // namespace
} // namespace vorla::test
