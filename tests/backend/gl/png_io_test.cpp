/*
 * Writes small images to PNG files and reads them back, in a folder that is made before each test
 * and removed after it, to check that bytes survive and bad input is refused.
 */
#include "backend/gl/png_io.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vorla::test {
using namespace vorla::gl;
namespace {

class PngIo : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the folder's, so two tests running at once do not delete
        // each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("vorla-png-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(PngIo, RoundTripKeepsEveryByte) {
    std::vector<std::uint8_t> pixels(3 * 2 * 4);
    // The 24 bytes run from 0 to 253 without wrapping, so a swapped channel or row shows.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 11);
    ASSERT_TRUE(write_png(dir / "a.png", pixels, {3, 2}));
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(read_png(dir / "a.png", image, error)) << error;
    EXPECT_EQ(image.size, glm::ivec2(3, 2));
    EXPECT_EQ(image.pixels, pixels);
}

TEST_F(PngIo, BadInputIsRefusedWithAReason) {
    std::ofstream(dir / "not.png") << "this is no image";
    RgbaImage image;
    std::string error;
    EXPECT_FALSE(read_png(dir / "not.png", image, error));
    EXPECT_NE(error.find("not.png"), std::string::npos);
    EXPECT_FALSE(read_png(dir / "absent.png", image, error));
    EXPECT_FALSE(write_png(dir / "short.png", std::vector<std::uint8_t>(7), {2, 2})) << "too few pixels";
    // Sixteen bytes are right for 2 x 2, which leaves the missing folder as the cause of failure.
    EXPECT_FALSE(write_png(dir / "no" / "such" / "folder.png", std::vector<std::uint8_t>(16), {2, 2}));
}

} // namespace
} // namespace vorla::test
