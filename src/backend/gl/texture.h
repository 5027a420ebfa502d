#pragma once
#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <cstdint>

namespace vorla::gl {

// An RGBA texture, linear filtering, clamped at the edges. Rows are given top row first,
// so texture coordinate v = 0 is the image's top.
//
// No side of the storage is a power of two: a side that is gets its last column (row)
// repeated once more, which samples exactly as the clamped edge would. A software renderer
// (llvmpipe) builds a fragment shader for each mix of power-of-two sides among the textures
// a draw samples, tens of milliseconds each at the first frame; this way all share one.
// Sample at `uv * uv_scale()` for the image's own coordinates.
class Texture {
public:
    Texture() = default;
    Texture(const std::uint8_t* rgba, glm::ivec2 size, int row_pixels = 0);
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    bool ok() const { return id_ != 0; }
    GLuint id() const { return id_; }
    glm::ivec2 size() const { return size_; }
    // The image's share of the storage, across and down.
    glm::vec2 uv_scale() const { return uv_scale_; }

private:
    GLuint id_ = 0;
    glm::ivec2 size_{0};
    glm::vec2 uv_scale_{1};
};

// The side of the storage for an image side of `n` texels: the next that is not a power of two.
int texture_storage_side(int n);

} // namespace vorla::gl
