/*
 * Serialises a Signal as a WAV file: a 44-byte header whose sizes are computed up front, then each
 * sample clamped, rounded to 16 bits and written low byte first.
 */
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vorla::soundgen {
namespace {

// WAV fields are little-endian whatever the machine.
void put(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::int16_t to_pcm(float sample) {
    // Clamping comes first, as a value past full scale would not fit 16 bits.
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
}

} // namespace

void write_wav(const std::filesystem::path& path, const Signal& signal) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + path.string() + " for writing");
    const auto data_bytes = static_cast<std::uint32_t>(signal.size() * 2);
    out.write("RIFF", 4);
    // Counts what follows this field: 36 header bytes plus the samples, so one second gives 36 +
    // 44100 = 44136.
    put(out, 36 + data_bytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4); // fmt chunk size
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, sample_rate, 4);
    put(out, sample_rate * 2, 4); // bytes per second
    put(out, 2, 2);               // bytes per frame
    put(out, 16, 2);              // bits per sample
    out.write("data", 4);
    put(out, data_bytes, 4);
    for (float sample : signal) put(out, static_cast<std::uint16_t>(to_pcm(sample)), 2);
    // Pushes buffered bytes out before the check, so a late failure such as a full disk still
    // throws.
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace vorla::soundgen
