// Loading clips from files that are missing, broken or named outside the sound folder, on
// both devices: one log line naming the file, an empty clip, and the game plays on.
#include "support/audio_test_support.h"

#include "backend/headless/recording_audio_device.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "engine/audio.h"
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace vorla::test {
namespace {

enum class Device { recording, sdl_mixer };

// One row of the table below: label ends the test's name, file is what load() is asked for, and
// says is a word the log line must contain.
struct BadFile {
    const char* label;
    std::string file;
    const char* says;
};

// Reads in binary mode so that no byte is translated. A file shorter than the count comes back
// whole, and one that cannot be opened gives an empty string.
std::string head_of(const std::filesystem::path& file, std::size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return all.substr(0, bytes);
}

// A sound folder holding one good clip and every kind of broken one, and a device on it.
struct BrokenFolder {
    explicit BrokenFolder(Device kind) {
        use_audio_driver("dummy");
        folder.copy_in(committed_sounds() / "pop_0.wav");
        folder.write("garbage.wav", "this is not a sound at all, just words in a file");
        folder.write("empty.wav", "");
        // The usual header of a PCM WAV takes 44 bytes, so 30 end in the middle of it.
        folder.write("truncated.wav", head_of(committed_sounds() / "pop_0.wav", 30));
        // Serves two rows of the table: a name that is a folder, and a path that enters a real
        // folder before climbing out.
        std::filesystem::create_directory(folder.path() / "sub");
        // The device is made last, when the folder already holds all its files.
        if (kind == Device::recording) device = std::make_unique<platform::RecordingAudioDevice>(folder.path(), log);
        else device = std::make_unique<platform::SdlMixerDevice>(folder.path(), log);
    }

    // Members are destroyed in reverse order, so the device goes before the log and the folder it
    // was given.
    ClipFolder folder;
    KeptLog log;
    std::unique_ptr<engine::AudioDevice> device;
};

const char* device_name(Device kind) { return kind == Device::recording ? "Recording" : "SdlMixer"; }

// Readable test parameters in failure messages.
void PrintTo(Device kind, std::ostream* out) { *out << device_name(kind); }
// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside the type.
void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.label << " \"" << bad.file << '"'; }

class AudioClipLoading : public ::testing::TestWithParam<std::tuple<Device, BadFile>> {
protected:
    // GetParam() may be used here because GoogleTest sets the parameter before it constructs the
    // fixture. broken must stay first, as the two members after it refer into it.
    BrokenFolder broken{std::get<Device>(GetParam())};
    KeptLog& log = broken.log;
    engine::AudioDevice* device = broken.device.get();
};

TEST_P(AudioClipLoading, GivesAnEmptyClipAndOneLineNamingTheFile) {
    const BadFile& bad = std::get<BadFile>(GetParam());
    const engine::AudioClip clip = device->load(bad.file);
    EXPECT_TRUE(clip.empty());
    // The clip is empty but keeps the name it was asked for.
    EXPECT_EQ(clip.name(), bad.file);
    // Stops the test on a wrong count, because the next lines index the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(bad.says), std::string::npos) << log.lines[0];
    // Searching for an empty string would match any line, so for the empty name the pair of quotes
    // is looked for instead.
    EXPECT_NE(log.lines[0].find(bad.file.empty() ? "\"\"" : bad.file), std::string::npos) << log.lines[0];

    // Played through a source, the empty clip is simply quiet.
    engine::Scene scene;
    auto& source = scene.create("effects").add<engine::AudioSource>(*device);
    source.play_one_shot(clip);
    source.clip = clip;
    source.loop = true;
    // Both ways of playing are tried, the one-shot and the looping voice; neither may add a line
    // to the one from loading.
    source.play();
    EXPECT_EQ(log.lines.size(), 1u) << "playing an empty clip adds nothing to the log";
}

class AudioClipLoadingGood : public ::testing::TestWithParam<Device> {};

TEST_P(AudioClipLoadingGood, AGoodFileBesideTheBrokenOnesLoadsQuietly) {
    // The broken files lie in the same folder but are not asked for, so nothing may be logged
    // about them.
    BrokenFolder broken(GetParam());
    const engine::AudioClip clip = broken.device->load("pop_0.wav");
    EXPECT_FALSE(clip.empty());
    EXPECT_EQ(clip.name(), "pop_0.wav");
    EXPECT_TRUE(broken.log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(BothDevices, AudioClipLoadingGood, ::testing::Values(Device::recording, Device::sdl_mixer),
                         [](const auto& info) { return std::string(device_name(info.param)); });

// "missing" goes with names inside the folder that are no file, "unreadable" with files that hold
// no usable sound, and "rejected" with names that are empty, absolute or lead outside. The labels
// become part of test names, so they must be unique and made of letters and digits.
const BadFile bad_files[] = {
    {"Missing", "absent.wav", "missing"},
    {"AFolder", "sub", "missing"},
    {"NotAWav", "garbage.wav", "unreadable"},
    {"EmptyFile", "empty.wav", "unreadable"},
    {"TruncatedHeader", "truncated.wav", "unreadable"},
    {"ParentFolder", "../pop_0.wav", "rejected"},
    {"DeepParentFolder", "sub/../../pop_0.wav", "rejected"},
    {"AbsolutePath", "/pop_0.wav", "rejected"},
    {"EmptyName", "", "rejected"},
};

// Two devices times nine files gives 18 tests.
INSTANTIATE_TEST_SUITE_P(BothDevices, AudioClipLoading,
                         ::testing::Combine(::testing::Values(Device::recording, Device::sdl_mixer),
                                            ::testing::ValuesIn(bad_files)),
                         [](const auto& info) {
                             // The device comes first, then the label, as in
                             // SdlMixerTruncatedHeader.
                             return std::string(device_name(std::get<Device>(info.param))) +
                                    std::get<BadFile>(info.param).label;
                         });

} // namespace
} // namespace vorla::test
