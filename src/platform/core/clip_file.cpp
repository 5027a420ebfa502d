/*
 * Resolves a sound file name to a path under a given folder, checking the name's form before
 * looking at the disk. A rejected name and a missing file each log one line and return nothing.
 */
#include "platform/core/clip_file.h"

#include "platform/core/log.h"

#include <algorithm>

namespace vorla::platform {
namespace {

bool stays_inside(const std::filesystem::path& name) {
    // Joining a folder with an absolute path would discard the folder, so rooted names are refused
    // first.
    if (name.empty() || name.has_root_path()) return false;
    // Compares whole path parts: "a/../b.ogg" is refused, but "a..b.ogg" passes.
    return std::none_of(name.begin(), name.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

} // namespace

std::optional<std::filesystem::path> find_clip_file(const std::filesystem::path& folder, std::string_view file,
                                                    Log& log) {
    const std::filesystem::path name{std::string(file)};
    if (!stays_inside(name)) {
        log.write("Sound file name rejected: \"" + std::string(file) + "\" (must name a file inside the sound folder)");
        return std::nullopt;
    }
    std::filesystem::path path = folder / name;
    std::error_code ec;
    // With an error code the check returns false instead of throwing, so a folder or a path that
    // cannot be examined is also reported as missing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        log.write("Sound file missing: " + path.string());
        return std::nullopt;
    }
    return path;
}

std::string unreadable_clip_line(const std::filesystem::path& path, std::string_view reason) {
    return "Sound file unreadable: " + path.string() + " (" + std::string(reason) + ")";
}

} // namespace vorla::platform
