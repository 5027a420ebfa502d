/*
 * One call plays without a window and returns the exit status.
 */
#pragma once
#include "options.h"
#include "scene/scene_data.h"

#include <filesystem>

namespace vorla::app {
int run_headless(const Options& options, const scene::SceneData& data, const std::filesystem::path& assets);
}
