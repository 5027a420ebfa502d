#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace vorla::gl {

// The frame just drawn (before the swap), RGBA, top row first. For tests and screenshots:
// it waits for the GPU, so keep it out of the frame loop.
std::vector<std::uint8_t> read_pixels(glm::ivec2 size);

} // namespace vorla::gl
