#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::platform {

// A decoded house advert: 8-bit RGBA, straight alpha, rows from the top.
struct AdvertCreative {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

} // namespace vorla::platform
