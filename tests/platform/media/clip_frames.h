#pragma once
// Small clips whose frames all differ (an encoder merges frames that do not change).
#include "platform/core/clip_saver.h"

#include <vector>

namespace vorla::test {

// `count` frames of `width` x `height`: a band that moves down a frame at a time over a
// colour that shifts, each shown `milliseconds`.
inline std::vector<platform::ClipImage> moving_band(int count, int width, int height, int milliseconds = 40) {
    std::vector<platform::ClipImage> frames;
    for (int f = 0; f < count; ++f) {
        platform::ClipImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4),
                                  milliseconds};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &image.rgba[(std::size_t(y) * width + x) * 4];
                const bool band = (y / 4) % count == f;
                p[0] = band ? 250 : std::uint8_t(20 * f);
                p[1] = band ? 240 : 60;
                p[2] = band ? 30 : 200;
                p[3] = 255;
            }
        frames.push_back(std::move(image));
    }
    return frames;
}

} // namespace vorla::test
