/*
 * Renders the two background loops sample by sample. Each starts as a silent buffer of
 * music_seconds(), walks the same chord table one bar at a time and mixes synthesised notes in
 * with add_wrapped, so a tail that outlasts the last bar lands on the first. The finished loop is
 * scaled to its peak at the very end, because overlapping notes simply add up.
 */
#include "music.h"

#include <array>
#include <cmath>

namespace vorla::soundgen {
namespace {

struct Chord {
    int bass;
    std::array<int, 3> notes; // MIDI numbers, close voicing around middle C
};

// One entry fills one bar of four beats, so the table must match music_beats (16): a fifth chord
// would start at 9.6 s, the loop's full length, and wrap onto the first bar.
constexpr std::array<Chord, 4> progression{{
    {48, {60, 64, 67}}, // C
    {45, {57, 60, 64}}, // Am
    {41, {57, 60, 65}}, // F
    {43, {55, 59, 62}}, // G
}};

double beat_seconds() { return 60.0 / music_tempo; }
double bar_seconds() { return 4 * beat_seconds(); }

double frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A held note: swells in, holds, then dies away over `release`.
Signal held_note(double hz, double hold, double release, int partials) {
    // `hold` must be at least this long, or the level jumps when the release takes over from the
    // unfinished rise.
    const double attack = 0.7;
    Signal s(samples_for(hold + release));
    Phase low;
    Phase high;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        double level = 1.0;
        if (t < attack) level = std::pow(std::sin(0.5 * pi * t / attack), 2);
        // Falls to zero just as the buffer ends, so the tail stops without a click.
        if (t > hold) level = std::pow(std::cos(0.5 * pi * (t - hold) / release), 2);
        // Two voices a hair apart in pitch beat slowly against each other: a gentle chorus.
        const double tone =
            soft_tone(low.advance(hz * 0.998), partials) + soft_tone(high.advance(hz * 1.002), partials);
        s[i] = static_cast<float>(0.5 * tone * level);
    }
    return s;
}

Signal pluck(double hz) {
    Signal s(samples_for(0.8));
    Phase phase;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        s[i] = static_cast<float>(soft_tone(phase.advance(hz), 4) * pluck_envelope(t, 0.004, 0.16));
    }
    return s;
}

Signal kick() {
    Signal s(samples_for(0.4));
    Phase phase;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        // The pitch drops from 120 Hz towards 48 Hz; after 0.03 s it is about 74.5 Hz.
        const double hz = 48 + 72 * std::exp(-t / 0.03);
        s[i] = static_cast<float>(std::sin(phase.advance(hz)) * pluck_envelope(t, 0.002, 0.11));
    }
    return s;
}

Signal shaker(Noise& noise) {
    Signal s(samples_for(0.12));
    float previous = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float white = noise.next();
        // Subtracting the previous sample thins out the low frequencies and leaves a bright hiss.
        s[i] = static_cast<float>((white - previous) * pluck_envelope(time_of(i), 0.002, 0.025));
        previous = white;
    }
    return s;
}

Signal empty_loop() { return Signal(samples_for(music_seconds())); }

std::size_t at_seconds(double seconds) { return samples_for(seconds); }

} // namespace

double music_seconds() { return music_beats * beat_seconds(); }

Signal music_pad() {
    Signal loop = empty_loop();
    for (std::size_t bar = 0; bar < progression.size(); ++bar) {
        const Chord& chord = progression[bar];
        const std::size_t start = at_seconds(bar * bar_seconds());
        // Each note lasts 2.4 + 1.4 = 3.8 s and fades under the next chord's rise. The last bar's
        // notes run from 7.2 s to 11.0 s, so their final 1.4 s wraps to the start.
        for (int note : chord.notes) add_wrapped(loop, held_note(frequency(note), bar_seconds(), 1.4, 5), start, 0.25f);
        add_wrapped(loop, held_note(frequency(chord.bass), bar_seconds(), 1.0, 3), start, 0.35f);
    }
    // The loops play together: two peaks of 0.45 sum to at most 0.9, below full scale.
    normalise(loop, 0.45f);
    return loop;
}

Signal music_arp() {
    // Root, fifth, third, fifth, octave, fifth, third, fifth: one bar of eighth notes.
    constexpr std::array<int, 8> pattern{0, 2, 1, 2, 3, 2, 1, 2};
    Signal loop = empty_loop();
    // One generator serves the whole loop, so successive shaker hits continue its sequence instead
    // of repeating the same noise.
    Noise noise(0xa7e5);
    const double eighth = beat_seconds() / 2;
    for (std::size_t bar = 0; bar < progression.size(); ++bar) {
        const Chord& chord = progression[bar];
        const std::array<int, 4> tones{chord.notes[0] + 12, chord.notes[1] + 12, chord.notes[2] + 12,
                                       chord.notes[0] + 24};
        for (std::size_t step = 0; step < pattern.size(); ++step) {
            const double at = bar * bar_seconds() + step * eighth;
            const float accent = step % 2 == 0 ? 0.3f : 0.22f;
            add_wrapped(loop, pluck(frequency(tones[pattern[step]])), at_seconds(at), accent);
            if (step % 4 == 0) add_wrapped(loop, kick(), at_seconds(at), 0.5f);
            if (step % 2 == 1) add_wrapped(loop, shaker(noise), at_seconds(at), 0.08f);
        }
    }
    normalise(loop, 0.45f);
    return loop;
}

} // namespace vorla::soundgen
