#pragma once
#include "scene/scene_data.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorla::scene {

// A scene file that cannot be used. The message names the file, the field and the problem.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads and checks a scene file: the whole file or an error, never half a scene.
SceneData load_scene(const std::filesystem::path& file);
SceneData parse_scene(std::string_view text, const std::string& file_name);

} // namespace vorla::scene
