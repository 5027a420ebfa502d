/*
 * Copies the lower-left part of the current read framebuffer into memory and flips its rows in
 * place; an empty size gives an empty vector.
 */
#include "backend/gl/readback.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace vorla::gl {

std::vector<std::uint8_t> read_pixels(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) return {};
    const std::size_t row = std::size_t(size.x) * 4;
    std::vector<std::uint8_t> pixels(row * std::size_t(size.y));
    // Rows must follow each other without padding, because the flip steps by exactly size.x * 4
    // bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL counts rows from the bottom.
    for (int y = 0; y < size.y / 2; ++y)
        std::swap_ranges(pixels.begin() + std::ptrdiff_t(y * row), pixels.begin() + std::ptrdiff_t((y + 1) * row),
                         pixels.begin() + std::ptrdiff_t((size.y - 1 - y) * row));
    return pixels;
}

} // namespace vorla::gl
