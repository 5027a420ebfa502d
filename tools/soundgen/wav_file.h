#pragma once
#include "synth.h"

#include <filesystem>

namespace vorla::soundgen {

// Writes 16-bit mono PCM at `sample_rate`. Throws std::runtime_error when the file cannot
// be written.
void write_wav(const std::filesystem::path& path, const Signal& signal);

} // namespace vorla::soundgen
