/*
 * Building blocks for synthesis: sources (Phase, Noise, soft_tone) give one value per call,
 * envelopes shape it, and the remaining functions mix or scale a whole Signal in place. Phase and
 * Noise carry state from sample to sample, so each voice needs its own Phase.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace vorla::soundgen {

std::size_t samples_for(double seconds) { return static_cast<std::size_t>(std::lround(seconds * sample_rate)); }

double time_of(std::size_t sample) { return static_cast<double>(sample) / sample_rate; }

double Phase::advance(double frequency) {
    // A new frequency changes just the step size, never the current phase. Wrapping at a full turn
    // keeps precision over long notes and leaves sin(k * phase) unchanged for whole k.
    radians_ = std::fmod(radians_ + 2 * pi * frequency / sample_rate, 2 * pi);
    return radians_;
}

float Noise::next() {
    // Zero would stay zero for ever; the constructor rules it out, and these shifts never produce
    // it from another state.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ / 2147483647.5 - 1.0);
}

double soft_tone(double phase, int partials) {
    double sum = 0;
    for (int k = 1; k <= partials; ++k) sum += std::sin(k * phase) / (k * k);
    return sum;
}

double pluck_envelope(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

void add_wrapped(Signal& loop, const Signal& part, std::size_t at, float gain) {
    // Guards the modulo below against a zero size.
    if (loop.empty()) return;
    for (std::size_t i = 0; i < part.size(); ++i) loop[(at + i) % loop.size()] += gain * part[i];
}

void normalise(Signal& signal, float peak) {
    float loudest = 0;
    for (float s : signal) loudest = std::max(loudest, std::abs(s));
    if (loudest == 0) return;
    for (float& s : signal) s *= peak / loudest;
}

double loudness_db(const Signal& signal) {
    // A signal shorter than 0.2 s is measured over its whole length.
    const std::size_t window = std::min(samples_for(0.2), signal.size());
    if (window == 0) return -200;
    double sum = 0;
    for (std::size_t i = 0; i < window; ++i) sum += double(signal[i]) * signal[i];
    double loudest = sum;
    for (std::size_t i = window; i < signal.size(); ++i) {
        // Slides the window by one sample: add the newest square, drop the oldest.
        sum += double(signal[i]) * signal[i] - double(signal[i - window]) * signal[i - window];
        loudest = std::max(loudest, sum);
    }
    return 10 * std::log10(std::max(loudest / window, 1e-20));
}

void level(Signal& signal, double target_db, float peak) {
    float loudest = 0;
    for (float s : signal) loudest = std::max(loudest, std::abs(s));
    if (loudest == 0) return;
    // The smaller gain wins. Measured at -22 dB with a target of -16, the gain would be about 2,
    // but a loudest sample of 0.6 and a peak of 0.9 limit it to 1.5.
    const double gain = std::min(std::pow(10.0, (target_db - loudness_db(signal)) / 20), double(peak / loudest));
    for (float& s : signal) s = static_cast<float>(s * gain);
}

void fade_ends(Signal& signal, double in_seconds, double out_seconds) {
    const std::size_t in = std::min(samples_for(in_seconds), signal.size());
    const std::size_t out = std::min(samples_for(out_seconds), signal.size());
    for (std::size_t i = 0; i < in; ++i) signal[i] *= static_cast<float>(i) / in;
    // Counts back from the end, so the last sample becomes exactly zero.
    for (std::size_t i = 0; i < out; ++i) signal[signal.size() - 1 - i] *= static_cast<float>(i) / out;
}

} // namespace vorla::soundgen
