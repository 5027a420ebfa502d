#pragma once
#include "platform/adverts/advert_sdk.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::platform {

struct CreativeRead {
    std::shared_ptr<const AdvertCreative> creative; // null on failure
    std::string error;                              // why, on failure
};

// Reads and decodes a PNG creative. Files over 32 MiB and images over 4096 pixels a side are
// refused before anything is allocated for them.
CreativeRead read_creative(const std::filesystem::path& file);

} // namespace vorla::platform
