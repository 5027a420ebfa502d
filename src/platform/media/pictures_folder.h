#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorla::platform {

// Reads an environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
EnvironmentLookup process_environment();

// The player's pictures folder as the desktop names it: XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), else ~/Pictures. Nothing when
// not even a home folder is known. The folder is not made here.
std::optional<std::filesystem::path> pictures_folder(const EnvironmentLookup& environment);

} // namespace vorla::platform
