#pragma once
#include "platform/adverts/creative_file.h"

#include <string_view>

namespace vorla::platform {

// The largest side of a creative, in pixels.
inline constexpr int max_creative_side = 4096;

// A refusal that names the file and says why.
CreativeRead creative_failure(const std::filesystem::path& file, std::string_view why);

// Decodes the PNG bytes read from `file` into a creative, refusing other formats and sizes
// beyond max_creative_side before the pixels are allocated. Two forms keep that contract and
// the refusal's wording (creative_failure): libpng on the desktop (creative_png.cpp), stb in
// the page (web/creative_png.cpp).
CreativeRead decode_creative(const std::filesystem::path& file, std::string_view bytes);

} // namespace vorla::platform
