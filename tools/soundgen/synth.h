#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorla::soundgen {

// Mono samples in -1..1 at `sample_rate`.
using Signal = std::vector<float>;

inline constexpr int sample_rate = 22050;
inline constexpr double pi = 3.14159265358979323846;

std::size_t samples_for(double seconds);
double time_of(std::size_t sample);

// An oscillator's running phase, so a frequency can glide without clicks.
class Phase {
public:
    // Advances by one sample at `frequency` and returns the phase in radians.
    double advance(double frequency);

private:
    double radians_ = 0;
};

// Deterministic white noise (the standard distributions differ between libraries, and the
// clips must come out the same everywhere).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    float next();

private:
    std::uint32_t state_;
};

// Sine partials 1..n with amplitude 1/k^2: a soft, rounded tone.
double soft_tone(double phase, int partials);

// Envelope: a linear rise over `attack`, then exponential decay with time constant `decay`.
double pluck_envelope(double t, double attack, double decay);

// Adds `part` into `loop` from `at`, wrapping what runs past the end round to the start,
// so the loop's last sample leads into its first as if it kept playing.
void add_wrapped(Signal& loop, const Signal& part, std::size_t at, float gain = 1.0f);

// Scales so that the loudest sample reaches `peak`.
void normalise(Signal& signal, float peak);

// How loud a one-shot sounds: the RMS of its loudest 0.2 s (the ear sums a short sound's
// energy over about that long), in dB below full scale.
double loudness_db(const Signal& signal);

// Scales to a loudness of `target_db`, but never past `peak`: effects levelled this way
// sound equally loud one after another, whatever their length and shape.
void level(Signal& signal, double target_db, float peak);

// Short linear ramps at both ends so a one-shot starts and stops at silence.
void fade_ends(Signal& signal, double in_seconds, double out_seconds);

} // namespace vorla::soundgen
