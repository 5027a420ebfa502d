// PNG files for the web build through stb (the page has no libpng).
#include "backend/gl/png_io.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <memory>

namespace vorla::gl {
namespace {
// Larger than any texture the game needs; a bigger file is a broken asset, not art.
constexpr int max_side = 8192;
} // namespace

bool write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& pixels, glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0 || pixels.size() != std::size_t(size.x) * size.y * 4) return false;
    return stbi_write_png(file.string().c_str(), size.x, size.y, 4, pixels.data(), size.x * 4) != 0;
}

bool read_png(const std::filesystem::path& file, RgbaImage& image, std::string& error) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(file.string().c_str(), &width, &height, &channels)) {
        error = file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "not an image");
        return false;
    }
    if (width > max_side || height > max_side) {
        error = file.string() + ": image larger than " + std::to_string(max_side) + " pixels a side";
        return false;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load(file.string().c_str(), &width, &height, &channels, 4),
                                                   stbi_image_free);
    if (!rgba) {
        error = file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "damaged image");
        image = {};
        return false;
    }
    image.size = {width, height};
    image.pixels.assign(rgba.get(), rgba.get() + std::size_t(width) * height * 4);
    return true;
}

} // namespace vorla::gl
