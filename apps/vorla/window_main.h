#pragma once
#include "options.h"
#include "scene/scene_data.h"

#include <chrono>
#include <filesystem>
#include <future>

namespace vorla::app {
// Plays in a window until the player quits. The scene comes from `scene`, being read and
// checked on another thread while the window and its context come up; a broken scene
// file throws out of here. `started`: when the program started, for the first frame's log line.
int run_window(const Options& options, std::future<scene::SceneData> scene, const std::filesystem::path& assets,
               std::chrono::steady_clock::time_point started);
} // namespace vorla::app
