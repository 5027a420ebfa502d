/*
 * Ties a window, a renderer and a game together and steps them as one. open() builds them in that
 * order and gives up at the first failure; run() repeats frame(), which moves the scene on, while
 * redraw() only draws it.
 */
#include "rendered_game.h"

#include "support/gl_rig.h"

#include <chrono>

namespace vorla::test {

std::unique_ptr<RenderedGame> RenderedGame::open(glm::ivec2 size, std::uint64_t seed, std::string& error,
                                                 const gl::SafeInsets& insets, game::Services services) {
    auto rendered = std::make_unique<RenderedGame>();
    rendered->insets_ = insets;
    rendered->window_ = open_offscreen_window(size, error);
    if (!rendered->window_) return nullptr;
    rendered->renderer_ = std::make_unique<gl::Renderer>(VORLA_SOURCE_ASSETS, &rendered->log_);
    if (!rendered->renderer_->ok()) {
        // The renderer is destroyed with `rendered` on return, so its message is copied out first.
        error = rendered->renderer_->error();
        return nullptr;
    }
    rendered->game_ = std::make_unique<Game>(default_scene_json(), seed, std::filesystem::path{},
                                             headless::RunOptions{}, std::move(services));
    // As the window does when it first shows.
    rendered->game_->scene().set_focus(true);
    rendered->game_->scene().set_screen(gl::screen_area(rendered->window_->drawable_size(), insets));
    return rendered;
}

void RenderedGame::frame(bool capture) {
    engine::Scene& scene = game_->scene();
    // Completions started last frame land now, whatever the threads' timing.
    game_->session().queue().settle(std::chrono::seconds(5));
    // Follows settle(), so work that finished during the wait is delivered before the scene steps.
    game_->session().queue().drain();
    scene.set_screen(gl::screen_area(window_->drawable_size(), insets_));
    // As the window does: turned on its side the game waits under the portrait cover.
    scene.frame(scene.screen().landscape() ? 0.0 : 1.0 / 60);
    renderer_->draw(scene, window_->drawable_size());
    // Read before the swap, after which the back buffer's contents are no longer defined.
    if (capture) last_frame_ = read_window_frame(*window_);
    scene.end_of_frame();
    window_->swap();
}

// Leaves last_frame() as it was and skips the scene's end of frame, so a test can compare both
// pictures.
gl::RgbaImage RenderedGame::redraw() {
    renderer_->draw(game_->scene(), window_->drawable_size());
    gl::RgbaImage drawn = read_window_frame(*window_);
    window_->swap();
    return drawn;
}

void RenderedGame::run(double seconds) {
    // Needs an upright window, since on its side no time passes and the loop would not end. The
    // 1e-9 absorbs rounding in the summed steps: run(0.05) is three frames of 1/60 s, and the
    // third, expected to reach `until`, is the one captured.
    const double until = game_->scene().time() + seconds;
    while (game_->scene().time() < until - 1e-9) frame(game_->scene().time() + 1.0 / 60 >= until - 1e-9);
}

} // namespace vorla::test
