/*
 * Uploads RGBA pixels as a GL texture and owns its id. The constructor picks a storage size with
 * texture_storage_side(), has padded() fill the extra column or row where one is needed, and
 * records the image's share of the storage in uv_scale_. Moving hands the id over and leaves 0
 * behind, so each texture is deleted once.
 */
#include "backend/gl/texture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace vorla::gl {
namespace {

// A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The image in storage of `storage` texels, its last column and row repeated to fill it.
std::vector<std::uint8_t> padded(const std::uint8_t* rgba, glm::ivec2 size, int row_pixels, glm::ivec2 storage) {
    // A row length of 0 means the rows are packed tightly.
    const std::size_t stride = std::size_t(row_pixels > 0 ? row_pixels : size.x) * 4;
    std::vector<std::uint8_t> out(std::size_t(storage.x) * std::size_t(storage.y) * 4);
    for (int y = 0; y < storage.y; ++y) {
        // Rows past the image read its last row again, so the corner is filled as well.
        const std::uint8_t* from = rgba + std::size_t(std::min(y, size.y - 1)) * stride;
        std::uint8_t* to = out.data() + std::size_t(y) * std::size_t(storage.x) * 4;
        std::memcpy(to, from, std::size_t(size.x) * 4);
        for (int x = size.x; x < storage.x; ++x)
            std::memcpy(to + std::size_t(x) * 4, from + std::size_t(size.x - 1) * 4, 4);
    }
    return out;
}

} // namespace

// 64 gives 65 and 100 stays 100; 1 takes two steps, over 2, to 3.
int texture_storage_side(int n) {
    while (power_of_two(n)) ++n;
    return n;
}

Texture::Texture(const std::uint8_t* rgba, glm::ivec2 size, int row_pixels) : size_(size) {
    // An empty image makes no GL texture, and ok() stays false.
    if (size.x <= 0 || size.y <= 0) return;
    const glm::ivec2 storage(texture_storage_side(size.x), texture_storage_side(size.y));
    uv_scale_ = glm::vec2(size) / glm::vec2(storage);
    std::vector<std::uint8_t> copy;
    if (storage != size && rgba) {
        copy = padded(rgba, size, row_pixels, storage);
        // The copy is tightly packed, so the caller's row length no longer applies. It must live
        // until glTexImage2D has read it.
        rgba = copy.data();
        row_pixels = 0;
    }
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_pixels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, storage.x, storage.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Unpack state is global to the context; a row length left behind would skew later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

Texture::~Texture() {
    if (id_) glDeleteTextures(1, &id_);
}

Texture::Texture(Texture&& other) noexcept
    : id_(std::exchange(other.id_, 0)), size_(std::exchange(other.size_, glm::ivec2(0))),
      uv_scale_(std::exchange(other.uv_scale_, glm::vec2(1))) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        if (id_) glDeleteTextures(1, &id_);
        id_ = std::exchange(other.id_, 0);
        size_ = std::exchange(other.size_, glm::ivec2(0));
        uv_scale_ = std::exchange(other.uv_scale_, glm::vec2(1));
    }
    return *this;
}

} // namespace vorla::gl
