// Texture storage: no side a power of two, the image's edge repeated into the extra texels,
// so sampling the image through uv_scale() gives what the clamped image alone would.
#include "backend/gl/texture.h"
#include "support/gl_rig.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vorla::test {
namespace {

TEST(TextureStorage, EverySideIsOneThatIsNotAPowerOfTwo) {
    const std::array<std::array<int, 2>, 8> sides = {
        {{1, 3}, {2, 3}, {3, 3}, {4, 5}, {5, 5}, {100, 100}, {128, 129}, {1024, 1025}}};
    for (const auto& [image, storage] : sides) EXPECT_EQ(gl::texture_storage_side(image), storage) << image;
}

// The storage's texels, read through a framebuffer, top row first as uploaded.
std::vector<std::uint8_t> storage_of(const gl::Texture& texture, glm::ivec2 storage) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id(), 0);
    std::vector<std::uint8_t> texels(std::size_t(storage.x) * std::size_t(storage.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, storage.x, storage.y, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return texels;
}

TEST(TextureStorage, APowerOfTwoSideRepeatsTheImagesLastColumnOrRow) {
    std::string error;
    auto rig = GlRig::open({16, 16}, error);
    ASSERT_TRUE(rig) << error;
    // 2 x 2 texels in rows three pixels long (the third is not part of the image).
    const std::vector<std::uint8_t> rows = {10, 0, 0, 255, 20, 0, 0, 255, 99, 99, 99, 99, //
                                            30, 0, 0, 255, 40, 0, 0, 255, 99, 99, 99, 99};
    const gl::Texture texture(rows.data(), {2, 2}, 3);
    ASSERT_TRUE(texture.ok());
    EXPECT_EQ(texture.size(), glm::ivec2(2, 2));
    EXPECT_FLOAT_EQ(texture.uv_scale().x, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(texture.uv_scale().y, 2.0f / 3.0f);
    const auto texels = storage_of(texture, {3, 3});
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const int expected_red[3][3] = {{10, 20, 20}, {30, 40, 40}, {30, 40, 40}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::size_t at = (std::size_t(y) * 3 + std::size_t(x)) * 4;
            EXPECT_EQ(texels[at], expected_red[y][x]) << x << "," << y;
            EXPECT_EQ(texels[at + 3], 255) << x << "," << y;
        }
}

TEST(TextureStorage, ASideThatIsNoPowerOfTwoIsStoredAsItIs) {
    std::string error;
    auto rig = GlRig::open({16, 16}, error);
    ASSERT_TRUE(rig) << error;
    const std::vector<std::uint8_t> pixels(3 * 5 * 4, 7);
    const gl::Texture texture(pixels.data(), {3, 5});
    EXPECT_EQ(texture.uv_scale(), glm::vec2(1));
    EXPECT_EQ(storage_of(texture, {3, 5}), pixels);
}

} // namespace
} // namespace vorla::test
