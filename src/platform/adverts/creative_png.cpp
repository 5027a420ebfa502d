/*
 * Decodes PNG bytes with libpng's simplified API in two steps: the header is read and its
 * dimensions checked, then the pixels are decoded into a buffer sized from them.
 */
#include "platform/adverts/creative_png.h"

#include <fmt/format.h>
#include <png.h>

namespace vorla::platform {

CreativeRead decode_creative(const std::filesystem::path& file, std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return creative_failure(file, fmt::format("not a PNG image ({})", image.message));
    }
    constexpr auto max_side = static_cast<png_uint_32>(max_creative_side);
    if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) {
        // Leaving between begin and finish needs an explicit free; png_image_finish_read releases
        // the image itself.
        png_image_free(&image);
        return creative_failure(file, fmt::format("{}x{} pixels is no size for a creative", image.width, image.height));
    }
    // Set before PNG_IMAGE_SIZE, which depends on the format: at 4 bytes a pixel, 4096x4096 needs
    // 67,108,864 bytes.
    image.format = PNG_FORMAT_RGBA;
    auto creative = std::make_shared<AdvertCreative>();
    creative->name = file.filename().string();
    creative->width = static_cast<int>(image.width);
    creative->height = static_cast<int>(image.height);
    creative->rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, creative->rgba.data(), 0, nullptr)) {
        return creative_failure(file, fmt::format("damaged PNG image ({})", image.message));
    }
    return {std::move(creative), {}};
}

} // namespace vorla::platform
