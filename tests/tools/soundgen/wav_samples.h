#pragma once
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorla::test {

// A WAV file decoded by SDL, the same reader the game's devices use.
struct WavSamples {
    SDL_AudioSpec layout{};
    std::vector<std::int16_t> samples; // 16-bit files only; empty otherwise

    double seconds() const {
        return layout.freq ? static_cast<double>(samples.size()) / layout.channels / layout.freq : 0;
    }
};

std::optional<WavSamples> read_wav(const std::filesystem::path& file);

// Frequency of a mono signal between two times, from how often it crosses zero.
double crossing_pitch(const WavSamples& wav, double from_seconds, double to_seconds);

} // namespace vorla::test
