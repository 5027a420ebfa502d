#pragma once
#include "platform/core/clip_saver.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorla::platform {

// Encodes `frames` (all of one size) as an animated WebP and writes it to `file`, through a
// temporary file beside it so a failed write leaves nothing behind. `progress` gets the
// share of frames encoded. Returns an empty string on success, else what went wrong, for
// the player ("the disk is full", ...). Any thread.
std::string write_webp_animation(const std::vector<ClipImage>& frames, const std::filesystem::path& file,
                                 const std::function<void(float)>& progress = {});

// The frames of an animated WebP file, decoded: for checking what was written.
struct DecodedAnimation {
    int width = 0;
    int height = 0;
    std::vector<ClipImage> frames;
    std::string error;
};
DecodedAnimation read_webp_animation(const std::filesystem::path& file);

} // namespace vorla::platform
