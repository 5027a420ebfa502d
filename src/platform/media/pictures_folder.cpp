/*
 * Finds the player's pictures folder from the desktop's own settings file, reading variables
 * through a lookup the caller hands in. pictures_folder passes the lines of that file to
 * pictures_line and takes the first one that yields a path, or else falls back to a folder under
 * home.
 */
#include "platform/media/pictures_folder.h"

#include <cstdlib>
#include <fstream>

namespace vorla::platform {
namespace {

// One line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path.
std::optional<std::filesystem::path> pictures_line(const std::string& line, const std::filesystem::path& home) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The size check turns away a line that is just the key, whose last quote is the opening one
    // and whose value length would wrap below zero.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') return std::nullopt;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
        // The slashes after $HOME are dropped because joining home with an absolute path would
        // discard home: "$HOME/Art" leaves "Art".
        value = value.substr(5);
        while (!value.empty() && value.front() == '/') value.erase(0, 1);
        // "$HOME/" alone means the desktop has no pictures folder of its own.
        if (value.empty()) return std::nullopt;
        return home / value;
    }
    if (value.empty() || value.front() != '/') return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

EnvironmentLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset.
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::filesystem::path> pictures_folder(const EnvironmentLookup& environment) {
    const auto home = environment("HOME");
    if (!home) return std::nullopt;
    const auto config = environment("XDG_CONFIG_HOME");
    const std::filesystem::path dirs =
        (config ? std::filesystem::path(*config) : std::filesystem::path(*home) / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    // A file that does not open yields no lines, so the default below applies.
    for (std::string line; std::getline(in, line);)
        if (auto folder = pictures_line(line, *home)) return folder;
    return std::filesystem::path(*home) / "Pictures";
}

} // namespace vorla::platform
