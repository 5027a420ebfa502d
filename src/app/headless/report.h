#pragma once
#include "app/headless/runner.h"
#include "scene/scene_data.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vorla::headless {

// What a designer needs to tune the chance tables, from a batch of games: the score
// distribution, why games end, which kinds come up at each score level, how long games
// last. Written as a text table to `file` and an SVG chart of the scores beside it
// (same name, ".svg").
void write_report(const std::filesystem::path& file, const std::vector<GameRecord>& games, const scene::SceneData& data);

std::string report_text(const std::vector<GameRecord>& games);
std::string score_chart_svg(const std::vector<GameRecord>& games);

} // namespace vorla::headless
