#pragma once
#include "backend/gl/texture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vorla::platform {
class Log;
}

namespace vorla::gl {

// A sprite name is a relative path below the images folder: letters, digits, '_', '-',
// '.' and '/', no empty or ".." parts. Anything else is refused before it reaches a path.
bool is_safe_asset_name(std::string_view name);

// PNG sprites from the images folder, loaded on first use. A missing, unreadable or
// refused sprite is reported once to the log and drawn as a plain rectangle.
class SpriteCache {
public:
    SpriteCache(std::filesystem::path images, platform::Log* log) : images_(std::move(images)), log_(log) {}

    // Null when the sprite cannot be drawn.
    const Texture* get(const std::string& name);

private:
    std::unique_ptr<Texture> load(const std::string& name);

    std::filesystem::path images_;
    platform::Log* log_;
    std::map<std::string, std::unique_ptr<Texture>, std::less<>> sprites_;
};

} // namespace vorla::gl
