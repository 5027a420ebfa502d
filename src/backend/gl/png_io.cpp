/*
 * Converts between PNG files and tightly packed 8-bit RGBA pixels through libpng's simplified API,
 * reporting failure by return value.
 */
#include "backend/gl/png_io.h"

#include <png.h>

namespace vorla::gl {
namespace {
// Larger than any texture the game needs; a bigger file is a broken asset, not art.
constexpr png_uint_32 max_side = 8192;
} // namespace

bool write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& pixels, glm::ivec2 size) {
    // The product is widened to size_t before multiplying, so large sizes do not overflow int; a 2
    // x 3 image must bring exactly 24 bytes.
    if (size.x <= 0 || size.y <= 0 || pixels.size() != std::size_t(size.x) * size.y * 4) return false;
    png_image writer{};
    writer.version = PNG_IMAGE_VERSION;
    writer.width = png_uint_32(size.x);
    writer.height = png_uint_32(size.y);
    writer.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&writer, file.string().c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&writer);
    return written;
}

bool read_png(const std::filesystem::path& file, RgbaImage& image, std::string& error) {
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, file.string().c_str())) {
        error = file.string() + ": " + reader.message;
        return false;
    }
    // Only the header has been read so far, so the check comes before the pixel buffer is
    // allocated. At the limit that buffer takes 8192 * 8192 * 4 bytes, 256 MiB.
    if (reader.width > max_side || reader.height > max_side) {
        error = file.string() + ": image larger than " + std::to_string(max_side) + " pixels a side";
        png_image_free(&reader);
        return false;
    }
    reader.format = PNG_FORMAT_RGBA;
    image.size = {int(reader.width), int(reader.height)};
    image.pixels.assign(PNG_IMAGE_SIZE(reader), 0);
    if (!png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr)) {
        error = file.string() + ": " + reader.message;
        png_image_free(&reader);
        // The size and buffer were already filled in, so they are reset rather than left
        // describing a half-read image.
        image = {};
        return false;
    }
    return true;
}

} // namespace vorla::gl
