#pragma once
#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <cstdint>

namespace vorla::gl {

// An RGBA texture, linear filtering, clamped at the edges. Rows are given top row first,
// so texture coordinate v = 0 is the image's top.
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

private:
    GLuint id_ = 0;
    glm::ivec2 size_{0};
};

} // namespace vorla::gl
