// Advert creatives for the web build, decoded by stb (the page has no libpng).
#include "platform/adverts/creative_file.h"

#include <fmt/format.h>
#include <stb/stb_image.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace vorla::platform {
namespace {

// 32u << 20 is 33,554,432 bytes, which also keeps the length well inside the int that stb takes.
constexpr std::uintmax_t max_file_bytes = 32u << 20;
// Bounds the decoded size: 4096 x 4096 pixels at 4 bytes each is 67,108,864 bytes.
constexpr int max_side = 4096;

// A null creative marks the failure. The text carries the file's name without its directory.
CreativeRead failure(const std::filesystem::path& file, std::string_view why) {
    return {nullptr, fmt::format("{}: {}", file.filename().string(), why)};
}

// stb's reason may be null when it has recorded no failure, and a null must not reach the
// formatter as a string.
const char* reason() { return stbi_failure_reason() ? stbi_failure_reason() : "unknown"; }

} // namespace

CreativeRead read_creative(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return failure(file, "no such creative");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > max_file_bytes) return failure(file, "the file is too large for a creative");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return failure(file, "cannot be read");

    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    static constexpr stbi_uc png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length test comes first, so the comparison never reads past a file shorter than 8 bytes.
    // stbi_info then takes the dimensions without decoding the pixels.
    if (bytes.size() < 8 || !std::equal(png_signature, png_signature + 8, data) ||
        !stbi_info_from_memory(data, length, &width, &height, &channels)) {
        return failure(file, fmt::format("not a PNG image ({})", reason()));
    }
    // Checked before the full decode, so a small file declaring huge dimensions is refused before
    // its pixels are allocated.
    if (width <= 0 || height <= 0 || width > max_side || height > max_side)
        return failure(file, fmt::format("{}x{} pixels is no size for a creative", width, height));
    // The final 4 makes stb return RGBA whatever the file holds, while channels receives the
    // file's own count. The buffer is stb's, hence its own deleter on every way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                   stbi_image_free);
    if (!rgba) return failure(file, fmt::format("damaged PNG image ({})", reason()));
    auto creative = std::make_shared<AdvertCreative>();
    creative->name = file.filename().string();
    creative->width = width;
    creative->height = height;
    // Copies the pixels out of stb's buffer, 4 bytes each: 300 x 250 gives 300,000 bytes. Widening
    // width first keeps the product out of int arithmetic.
    creative->rgba.assign(rgba.get(), rgba.get() + std::size_t(width) * height * 4);
    return {std::move(creative), {}};
}

} // namespace vorla::platform
