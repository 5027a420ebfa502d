#include "effects.h"

#include <algorithm>
#include <cmath>

namespace vorla::soundgen {
namespace {

// A band-pass filter that stays stable while its centre moves (topology-preserving
// state-variable form).
class BandPass {
public:
    float process(float input, double centre, double q) {
        const double g = std::tan(pi * centre / sample_rate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = input - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return static_cast<float>(v1);
    }

private:
    double ic1_ = 0;
    double ic2_ = 0;
};

// An exponential glide from `from` to `to` over `length` seconds.
double glide(double from, double to, double t, double length) { return from * std::pow(to / from, t / length); }

// Every effect at the same loudness, so none jumps out of the mix.
constexpr double effect_loudness_db = -16;
constexpr float effect_peak = 0.9f;

Signal finish(Signal signal) {
    fade_ends(signal, 0.001, 0.02);
    level(signal, effect_loudness_db, effect_peak);
    return signal;
}

} // namespace

Signal landing_pop(double frequency) {
    Signal s(samples_for(0.22));
    Phase phase;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double ph = phase.advance(frequency * (1 + 0.5 * std::exp(-t / 0.015)));
        const double body = std::sin(ph) + 0.3 * std::sin(2 * ph) * std::exp(-t / 0.03);
        s[i] = static_cast<float>(body * pluck_envelope(t, 0.003, 0.055));
    }
    return finish(std::move(s));
}

// A muted brass "wah-wah-wah-waaah": three falling notes, each sagging at its end as a
// trombone's does, and a last one that droops on with a slow wobble.
Signal fail_tone() {
    struct Note {
        double start, length, hz, sag; // sag: how far the pitch falls by the note's end
    };
    const Note notes[] = {
        {0.0, 0.17, 698.46, 0.97}, {0.19, 0.17, 587.33, 0.97}, {0.38, 0.17, 466.16, 0.97}, {0.57, 0.38, 349.23, 0.78}};
    const double length = 0.95;
    Signal s(samples_for(length));
    for (const Note& note : notes) {
        Phase phase;
        const std::size_t first = samples_for(note.start);
        for (std::size_t i = first; i < s.size() && time_of(i - first) < note.length; ++i) {
            const double t = time_of(i - first);
            const double wobble = 1 + 0.012 * std::sin(2 * pi * 6 * t);
            const double ph = phase.advance(note.hz * (1 - (1 - note.sag) * t / note.length) * wobble);
            // The "wah": the mute opens after the attack, brightening the tone, then closes.
            const double open = std::sin(pi * std::min(1.0, t / note.length));
            const double tone = std::sin(ph) + 0.25 * open * std::sin(2 * ph) + 0.1 * open * std::sin(3 * ph);
            const double envelope = std::min(1.0, t / 0.02) * std::min(1.0, (note.length - t) / 0.04);
            s[i] += static_cast<float>(tone * envelope);
        }
    }
    return finish(std::move(s));
}

Signal booster_whoosh() {
    const double length = 0.6;
    Signal s(samples_for(length));
    Noise noise(0x5eed);
    BandPass band;
    Phase phase;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double air = band.process(noise.next(), glide(500, 4000, t, length), 2.0);
        const double tone = 0.25 * std::sin(phase.advance(glide(250, 1000, t, length)));
        const double envelope = std::pow(std::sin(pi * t / length), 1.5);
        s[i] = static_cast<float>((air + tone) * envelope);
    }
    return finish(std::move(s));
}

Signal spike_hit() {
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    const double levels[] = {1.0, 0.6, 0.4, 0.25};
    const double decays[] = {0.18, 0.12, 0.07, 0.04};
    Signal s(samples_for(0.45));
    Noise noise(0xc1a9);
    Phase thud;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        double clang = 0;
        for (int k = 0; k < 4; ++k)
            clang += levels[k] * std::sin(2 * pi * 520 * ratios[k] * t) * std::exp(-t / decays[k]);
        const double burst = 0.6 * noise.next() * std::exp(-t / 0.008);
        const double low = 0.8 * std::sin(thud.advance(glide(95, 55, t, 0.45))) * std::exp(-t / 0.07);
        s[i] = static_cast<float>(clang + burst + low);
    }
    return finish(std::move(s));
}

Signal resize_boing() {
    const double length = 0.5;
    Signal s(samples_for(length));
    Phase phase;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        // Pitch springs up from 300 Hz and swings back in a fading oscillation.
        const double swing = std::exp(-t / 0.12) * std::sin(2 * pi * 5 * t);
        const double wobble = 1 + 0.04 * std::sin(2 * pi * 18 * t);
        const double ph = phase.advance(300 * (1 + 0.9 * swing) * wobble);
        s[i] = static_cast<float>(soft_tone(ph, 3) * pluck_envelope(t, 0.01, 0.16));
    }
    return finish(std::move(s));
}

} // namespace vorla::soundgen
