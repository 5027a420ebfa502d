#include "platform/adverts/creative_file.h"

#include <fmt/format.h>
#include <png.h>

#include <fstream>
#include <iterator>

namespace vorla::platform {
namespace {

constexpr std::uintmax_t max_file_bytes = 32u << 20;
constexpr png_uint_32 max_side = 4096;

CreativeRead failure(const std::filesystem::path& file, std::string_view why) {
    return {nullptr, fmt::format("{}: {}", file.filename().string(), why)};
}

} // namespace

CreativeRead read_creative(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return failure(file, "no such creative");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > max_file_bytes) return failure(file, "the file is too large for a creative");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return failure(file, "cannot be read");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return failure(file, fmt::format("not a PNG image ({})", image.message));
    }
    if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) {
        png_image_free(&image);
        return failure(file, fmt::format("{}x{} pixels is no size for a creative", image.width, image.height));
    }
    image.format = PNG_FORMAT_RGBA;
    auto creative = std::make_shared<AdvertCreative>();
    creative->name = file.filename().string();
    creative->width = static_cast<int>(image.width);
    creative->height = static_cast<int>(image.height);
    creative->rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, creative->rgba.data(), 0, nullptr)) {
        return failure(file, fmt::format("damaged PNG image ({})", image.message));
    }
    return {std::move(creative), {}};
}

} // namespace vorla::platform
