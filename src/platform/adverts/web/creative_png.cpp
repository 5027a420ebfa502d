// Advert creatives for the web build, decoded by stb (the page has no libpng).
#include "platform/adverts/creative_png.h"

#include <fmt/format.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <memory>

namespace vorla::platform {
namespace {
// stb gives a null pointer while no failure has been recorded, and fmt rejects a null C string,
// hence the fallback text.
const char* reason() { return stbi_failure_reason() ? stbi_failure_reason() : "unknown"; }
} // namespace

CreativeRead decode_creative(const std::filesystem::path& file, std::string_view bytes) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    static constexpr stbi_uc png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // stb also reads JPEG, GIF and other formats, so the signature is what limits input to PNG.
    // The length test comes first because std::equal would otherwise read past a short buffer.
    if (bytes.size() < 8 || !std::equal(png_signature, png_signature + 8, data) ||
        !stbi_info_from_memory(data, length, &width, &height, &channels)) {
        return creative_failure(file, fmt::format("not a PNG image ({})", reason()));
    }
    // Checked on the header's numbers, before the full decode allocates memory for every pixel.
    if (width <= 0 || height <= 0 || width > max_creative_side || height > max_creative_side)
        return creative_failure(file, fmt::format("{}x{} pixels is no size for a creative", width, height));
    // The final 4 makes stb expand any PNG to RGBA; channels still receives the file's own count.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                   stbi_image_free);
    if (!rgba) return creative_failure(file, fmt::format("damaged PNG image ({})", reason()));
    auto creative = std::make_shared<AdvertCreative>();
    creative->name = file.filename().string();
    creative->width = width;
    creative->height = height;
    // Widening width first keeps the whole product in size_t; a 2x3 image copies 24 bytes.
    creative->rgba.assign(rgba.get(), rgba.get() + std::size_t(width) * height * 4);
    return {std::move(creative), {}};
}

} // namespace vorla::platform
