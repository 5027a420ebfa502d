/*
 * Fills a scene with one fixed picture of play for the render benchmarks: sample helpers add the
 * HUD, camera, track and ball, and the leaderboard becomes three text widgets of ten lines each,
 * not thirty widgets.
 */
#include "bench_scene.h"

#include "support/sample_scenes.h"

namespace vorla::bench {
namespace {

void add_column(engine::Scene& scene, float x, engine::TextAlign align, const std::string& text) {
    auto& column = scene.create("column").add<engine::Text>();
    column.anchor = {0.5f, 0.5f};
    column.offset = {x, 0};
    column.size = {300, 700};
    column.font_size = 44;
    column.align = align;
    column.text = text;
}

} // namespace

void build_play_scene(engine::Scene& scene) {
    test::add_hud(scene);
    test::add_track_camera(scene);
    test::add_track(scene, 27);
    engine::GameObject& ball = test::add_ball(scene, {0, 1.2f, 4});
    ball.add<engine::TrailEffect>();
    std::string ranks, names, scores;
    // Row 1 reads 1, G-48220 and 387; row 10 reads 10, G-48283 and 270.
    for (int i = 1; i <= 10; ++i) {
        ranks += std::to_string(i) + "\n";
        names += "G-" + std::to_string(48213 + i * 7) + "\n";
        scores += std::to_string(400 - i * 13) + "\n";
    }
    add_column(scene, -330, engine::TextAlign::Left, ranks);
    add_column(scene, 0, engine::TextAlign::Center, names);
    add_column(scene, 330, engine::TextAlign::Right, scores);
}

} // namespace vorla::bench
