/*
 * Maps a sprite name to a texture read from a PNG under the images folder. get() looks in the map
 * first and calls load() on a miss, which checks the name before building a path from it. The null
 * that load() returns on failure is stored like a texture, so a bad name costs one attempt and one
 * log line.
 */
#include "backend/gl/sprite_cache.h"

#include "backend/gl/png_io.h"
#include "platform/core/log.h"

#include <cctype>

namespace vorla::gl {

bool is_safe_asset_name(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/') return false;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && ch != '_' && ch != '-' && ch != '.' && ch != '/') return false;
    }
    std::size_t start = 0;
    // The `<=` gives a trailing '/' its own empty part: for "a/" start reaches 2, equal to the
    // size, and the name is refused.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

const Texture* SpriteCache::get(const std::string& name) {
    auto found = sprites_.find(name);
    if (found == sprites_.end()) found = sprites_.emplace(name, load(name)).first;
    return found->second.get();
}

std::unique_ptr<Texture> SpriteCache::load(const std::string& name) {
    auto report = [this](const std::string& line) {
        if (log_) log_->write(line);
    };
    if (!is_safe_asset_name(name)) {
        report("Sprite name refused: \"" + name + "\"");
        return nullptr;
    }
    std::filesystem::path file = images_ / name;
    if (!file.has_extension()) file += ".png";
    RgbaImage image;
    std::string error;
    if (!read_png(file, image, error)) {
        report("Sprite not loaded: " + error);
        return nullptr;
    }
    return std::make_unique<Texture>(image.pixels.data(), image.size);
}

} // namespace vorla::gl
