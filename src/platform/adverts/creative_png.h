#pragma once
#include "platform/adverts/creative_file.h"

#include <string_view>

namespace vorla::platform {

// The largest side of a creative, in pixels.
inline constexpr int max_creative_side = 4096;

// A refusal that names the file and says why.
CreativeRead creative_failure(const std::filesystem::path& file, std::string_view why);

// Decodes the PNG bytes read from `file` into a creative, refusing other formats and sizes
// beyond max_creative_side before the pixels are allocated. libpng here; the web build has
// its own form with stb.
CreativeRead decode_creative(const std::filesystem::path& file, std::string_view bytes);

} // namespace vorla::platform
