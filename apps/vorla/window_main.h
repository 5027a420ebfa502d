#pragma once
#include "options.h"
#include "scene/scene_data.h"

#include <filesystem>

namespace vorla::app {
// Plays in a window until the player quits.
int run_window(const Options& options, const scene::SceneData& data, const std::filesystem::path& assets);
}
