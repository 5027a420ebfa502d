/*
 * Loads a WAV through SDL into a vector that owns its samples, and estimates a tone's pitch from
 * the sign changes in them. A file that is not signed 16-bit little-endian still loads, with its
 * layout set and no samples; nullopt means SDL could not load it.
 */
#include "wav_samples.h"

#include <algorithm>
#include <cstring>

namespace vorla::test {

std::optional<WavSamples> read_wav(const std::filesystem::path& file) {
    WavSamples wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav.layout, &buffer, &length)) return std::nullopt;
    if (wav.layout.format == AUDIO_S16LSB) {
        wav.samples.resize(length / 2);
        std::memcpy(wav.samples.data(), buffer, wav.samples.size() * 2);
    }
    SDL_FreeWAV(buffer);
    return wav;
}

double crossing_pitch(const WavSamples& wav, double from_seconds, double to_seconds) {
    const auto at = [&](double t) {
        return std::min(wav.samples.size(), static_cast<std::size_t>(t * wav.layout.freq));
    };
    const std::size_t from = at(from_seconds);
    const std::size_t to = at(to_seconds);
    int crossings = 0;
    for (std::size_t i = from; i + 1 < to; ++i)
        if ((wav.samples[i] < 0) != (wav.samples[i + 1] < 0)) ++crossings;
    // A cycle crosses zero twice: 220 crossings in 0.25 s make 440 Hz.
    return crossings / 2.0 / (to_seconds - from_seconds);
}

} // namespace vorla::test
