#include "platform/adverts/creative_file.h"

#include "support/kept_output.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>

namespace vorla::test {
using namespace vorla::platform;
namespace {

const std::filesystem::path house = VORLA_ADVERTS_DIR "/house.png";

void write_png(const std::filesystem::path& file, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image), 0x80);
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(AdvertCreativeFile, DecodesTheHouseAdvertToOpaqueRgba) {
    const auto read = read_creative(house);
    ASSERT_TRUE(read.creative) << read.error;
    const auto& creative = *read.creative;
    EXPECT_EQ(creative.name, "house.png");
    EXPECT_EQ(creative.width, 540);
    EXPECT_EQ(creative.height, 960);
    ASSERT_EQ(creative.rgba.size(), 540u * 960u * 4u);
    bool opaque = true;
    for (std::size_t i = 3; i < creative.rgba.size(); i += 4) opaque = opaque && creative.rgba[i] == 0xff;
    EXPECT_TRUE(opaque);
    EXPECT_NE(std::count(creative.rgba.begin(), creative.rgba.end(), 0),
              static_cast<std::ptrdiff_t>(creative.rgba.size()));
}

TEST(AdvertCreativeFile, DecodesAnyPngItIsGiven) {
    test::ScratchFolder folder;
    write_png(folder / "small.png", 3, 2);
    const auto read = read_creative(folder / "small.png");
    ASSERT_TRUE(read.creative) << read.error;
    EXPECT_EQ(read.creative->width, 3);
    EXPECT_EQ(read.creative->height, 2);
    EXPECT_EQ(read.creative->rgba, std::vector<std::uint8_t>(3 * 2 * 4, 0x80));
}

TEST(AdvertCreativeFile, RefusesWhatIsNotAUsableCreative) {
    test::ScratchFolder folder;
    write_bytes(folder / "text.png", "this is not an image");
    std::ifstream in(house, std::ios::binary);
    std::string start(2000, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    write_bytes(folder / "truncated.png", start);
    write_png(folder / "wide.png", 5000, 1);
    std::filesystem::create_directory(folder / "folder.png");

    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"missing.png", "missing.png: no such creative"},
        {"folder.png", "folder.png: no such creative"},
        {"text.png", "text.png: not a PNG image"},
        {"truncated.png", "truncated.png: damaged PNG image"},
        {"wide.png", "wide.png: 5000x1 pixels is no size for a creative"},
    };
    for (const auto& c : cases) {
        const auto read = read_creative(folder / c.name);
        EXPECT_FALSE(read.creative) << c.name;
        EXPECT_TRUE(read.error.starts_with(c.error)) << read.error;
    }
}

} // namespace
} // namespace vorla::test
