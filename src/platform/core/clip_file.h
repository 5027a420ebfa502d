#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorla::platform {

class Log;

// The file of a clip named `file` inside `folder`. A name that would leave the folder
// (absolute, or with "..") or a file that is not there gives nothing and one log line.
std::optional<std::filesystem::path> find_clip_file(const std::filesystem::path& folder, std::string_view file,
                                                    Log& log);

// The log line for a clip file that is there but does not decode.
std::string unreadable_clip_line(const std::filesystem::path& path, std::string_view reason);

} // namespace vorla::platform
