#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorla::gl {

// An RGBA image, 8 bits a channel, top row first.
struct RgbaImage {
    glm::ivec2 size{0};
    std::vector<std::uint8_t> pixels;
};

// Two forms, one contract: libpng on the desktop (png_io.cpp), stb in the page
// (web/png_io.cpp). Both read every PNG colour type as 8-bit RGBA, top row first, refuse a
// missing or broken file with a reason, and write files any PNG reader opens.

// Writes RGBA pixels (top row first) as a PNG file. False when the file cannot be written
// or the pixel count does not match the size.
bool write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& pixels, glm::ivec2 size);

// Reads any PNG as RGBA. False with `error` set when the file is missing or not a PNG.
bool read_png(const std::filesystem::path& file, RgbaImage& image, std::string& error);

} // namespace vorla::gl
