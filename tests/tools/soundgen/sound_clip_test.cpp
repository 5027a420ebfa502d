// The committed clips: the files the game expects, in a format every device plays, and
// sounding as designed: rising pops, a falling fail tone, music loops that join up.
#include "support/audio_test_support.h"
#include "wav_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vorla::test {
namespace {

// The tests read only the sign of the number: a negative one leaves the clip out of the checks
// meant for effects.
struct Expected {
    const char* file;
    int sound_number; // -1 for a music loop
};

constexpr Expected expected_clips[] = {
    {"pop_0.wav", 0},  {"pop_1.wav", 1},      {"pop_2.wav", 2},      {"pop_3.wav", 3},
    {"pop_4.wav", 4},  {"fail.wav", 5},       {"boost.wav", 6},      {"spike.wav", 7},
    {"resize.wav", 8}, {"music_pad.wav", -1}, {"music_arp.wav", -1},
};

// A clip that cannot be read is recorded as a failure and comes back empty, so the calling test
// carries on with no samples.
WavSamples committed(const char* file) {
    auto wav = read_wav(committed_sounds() / file);
    if (!wav) ADD_FAILURE() << file << ": " << SDL_GetError();
    return wav.value_or(WavSamples{});
}

// Widened to int before taking the absolute value, because -32768 has no positive counterpart in
// 16 bits.
int peak(const WavSamples& wav) {
    int loudest = 0;
    for (std::int16_t s : wav.samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    return loudest;
}

TEST(SoundClips, EveryClipIsSmallMono16BitAndListedInTheReadme) {
    std::ifstream readme_file(committed_sounds() / "README.md");
    // A README that cannot be opened reads as empty text, so the name searches below fail and
    // report it.
    const std::string readme{std::istreambuf_iterator<char>(readme_file), std::istreambuf_iterator<char>()};
    std::uintmax_t total_bytes = 0;
    for (const Expected& clip : expected_clips) {
        SCOPED_TRACE(clip.file);
        const WavSamples wav = committed(clip.file);
        EXPECT_EQ(wav.layout.channels, 1);
        EXPECT_EQ(wav.layout.format, AUDIO_S16LSB);
        EXPECT_EQ(wav.layout.freq, 22050);
        // Only the loops are held to a peak here, 9830 of 32767; effects are measured by loudness
        // in the next test.
        if (clip.sound_number < 0) {
            EXPECT_GT(peak(wav), 32767 * 3 / 10) << "audible";
        }
        EXPECT_NE(readme.find(clip.file), std::string::npos);
        total_bytes += std::filesystem::file_size(committed_sounds() / clip.file);
    }
    EXPECT_LT(total_bytes, 1'500'000u);
}

// The RMS of the loudest 0.2 s, in dB below full scale: how loud a short sound is heard.
double loudness_db(const WavSamples& wav) {
    // 22050 / 5 is 4410 samples, 0.2 s at the clips' rate; a shorter clip is measured as one
    // window over its whole length.
    const std::size_t window = std::min<std::size_t>(wav.samples.size(), 22050 / 5);
    double loudest = 0;
    // The window slides by 64 samples, about 3 ms, which finds the loudest stretch closely without
    // summing at every sample.
    for (std::size_t start = 0; start + window <= wav.samples.size(); start += 64) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i) sum += double(wav.samples[i]) * wav.samples[i];
        loudest = std::max(loudest, sum / window);
    }
    // The value is a mean square, so 10 * log10 gives the same dB as 20 * log10 of the RMS. The
    // floor of 1 keeps silence away from log10(0) and puts it near -90 dB; a steady level of 16384
    // gives about -6 dB.
    return 10 * std::log10(std::max(loudest, 1.0) / (32768.0 * 32768.0));
}

TEST(SoundClips, EveryEffectIsAsLoudAsTheOthersAndNoneClips) {
    // Both start beyond the range loudness_db gives for real clips, about -90 to 0, so the first
    // effect replaces them.
    double quietest = 0, loudest = -200;
    for (const Expected& clip : expected_clips) {
        if (clip.sound_number < 0) continue;
        SCOPED_TRACE(clip.file);
        const WavSamples wav = committed(clip.file);
        const double level = loudness_db(wav);
        quietest = std::min(quietest, level);
        loudest = std::max(loudest, level);
        EXPECT_GT(level, -20) << "audible";
        EXPECT_LT(peak(wav), 32767 * 95 / 100) << "headroom";
    }
    EXPECT_LT(loudest - quietest, 1.0) << "levelled against each other";
}

TEST(SoundClips, EffectsStartAndEndInSilence) {
    for (const Expected& clip : expected_clips) {
        if (clip.sound_number < 0) continue;
        SCOPED_TRACE(clip.file);
        const WavSamples wav = committed(clip.file);
        ASSERT_FALSE(wav.samples.empty());
        // A clip that began or ended away from zero would jump from or to silence, which is heard
        // as a click.
        EXPECT_EQ(wav.samples.front(), 0);
        EXPECT_EQ(wav.samples.back(), 0);
        EXPECT_LT(wav.seconds(), 1.0) << "an effect is short";
    }
}

TEST(SoundClips, LandingPopsRiseInPitchAcrossTheRange) {
    double previous = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string file = "pop_" + std::to_string(i) + ".wav";
        const double pitch = crossing_pitch(committed(file.c_str()), 0.02, 0.12);
        // Each pop must be more than 5 % above the one before, so after 400 Hz the next needs over
        // 420. The first is compared with 0 and only has to have a pitch.
        EXPECT_GT(pitch, previous * 1.05) << file;
        previous = pitch;
    }
}

// The fail sound is a falling run of notes, not one tone: its pitch steps down in
// separate notes with short breaks between them.
TEST(SoundClips, TheFailSoundFallsInSteps) {
    const WavSamples fail = committed("fail.wav");
    // One window inside each of the four notes, in seconds, clear of the breaks between them.
    // Retiming the notes in the generator means moving these too.
    const double windows[][2] = {{0.03, 0.14}, {0.22, 0.33}, {0.41, 0.52}, {0.60, 0.75}};
    double previous = 1e9;
    for (const auto& w : windows) {
        const double pitch = crossing_pitch(fail, w[0], w[1]);
        EXPECT_LT(pitch, previous * 0.95) << "at " << w[0] << " s";
        previous = pitch;
    }
    int breaks = 0;
    bool quiet = false;
    // 110 samples, about 5 ms: short enough for a break between notes to fill whole steps.
    const std::size_t step = 22050 / 200;
    // The scan ends 0.2 s past the middle, so in a 0.9 s clip it stops near 0.65 s and the fade at
    // the very end is not taken for a break.
    for (std::size_t i = 0; i + step < fail.samples.size() / 2 + 22050 / 5; i += step) {
        int loudest = 0;
        for (std::size_t k = i; k < i + step; ++k) loudest = std::max(loudest, std::abs(int(fail.samples[k])));
        const bool now_quiet = loudest < peak(fail) / 10;
        // Counts only the change from sounding to quiet, so a break lasting many steps counts
        // once. The test on i leaves out silence at the very start.
        if (now_quiet && !quiet && i > 0) ++breaks;
        quiet = now_quiet;
    }
    EXPECT_GE(breaks, 3) << "separate notes";
    EXPECT_GT(crossing_pitch(fail, 0.03, 0.14), crossing_pitch(committed("pop_0.wav"), 0.02, 0.12) * 0.8)
        << "starts up where the pops are, so the fall is heard";
}

// The biggest step between neighbouring samples that most of the clip makes anyway.
int usual_step(const WavSamples& wav) {
    std::vector<int> steps;
    for (std::size_t i = 1; i < wav.samples.size(); ++i) steps.push_back(std::abs(wav.samples[i] - wav.samples[i - 1]));
    // Puts the 99th percentile in its place without sorting the rest: of 200000 steps, the one at
    // index 198000. The largest hundredth can lie above it, so a few sharp attacks do not raise
    // the limit for the seam.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    return steps[steps.size() * 99 / 100];
}

TEST(SoundClips, MusicLoopsShareTheirLengthJoinUpAndDoNotClipTogether) {
    const WavSamples pad = committed("music_pad.wav");
    const WavSamples arp = committed("music_arp.wav");
    // Stops the test on a mismatch, since the summing loop below indexes both clips by the length
    // of the first.
    ASSERT_EQ(pad.samples.size(), arp.samples.size()) << "same length, so they loop together";
    EXPECT_GE(pad.seconds(), 8.0);
    EXPECT_LE(pad.seconds(), 16.0);
    for (const WavSamples* loop : {&pad, &arp}) {
        // When a loop repeats, its last sample is followed by its first, so that step has to be no
        // bigger than those inside the clip.
        const int seam = std::abs(loop->samples.back() - loop->samples.front());
        EXPECT_LE(seam, usual_step(*loop)) << "the end runs into the start without a click";
    }
    int loudest = 0;
    // The sum is made in int and can pass the 16-bit range: 20000 and 15000 at the same instant
    // give 35000, which fails the check below.
    for (std::size_t i = 0; i < pad.samples.size(); ++i)
        loudest = std::max(loudest, std::abs(pad.samples[i] + arp.samples[i]));
    EXPECT_LT(loudest, 32767);
}

TEST(SoundClips, TheGeneratorRebuildsTheCommittedFiles) {
    ClipFolder out;
    // The quotes keep a path with spaces as one argument, and the generator's own output is
    // dropped from the test log.
    const std::string command = std::string("\"") + VORLA_SOUNDGEN + "\" \"" + out.path().string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0); // NOLINT(cert-env33-c): the test's own paths
    for (const Expected& clip : expected_clips) {
        SCOPED_TRACE(clip.file);
        const WavSamples kept = committed(clip.file);
        const auto made = read_wav(out.path() / clip.file);
        ASSERT_TRUE(made.has_value());
        // Equal lengths are required before the loop, which reads both clips at the same index.
        ASSERT_EQ(made->samples.size(), kept.samples.size());
        int worst = 0;
        for (std::size_t i = 0; i < kept.samples.size(); ++i)
            worst = std::max(worst, std::abs(made->samples[i] - kept.samples[i]));
        // A sample may be off by one 16-bit step, so a last-digit rounding difference passes and a
        // difference of 2 fails.
        EXPECT_LE(worst, 1) << "regenerate with the sounds target after changing the generator";
    }
}

} // namespace
} // namespace vorla::test
