/*
 * Plays the game's own scene in a window, with an autopilot as the player, and splits each frame's
 * thread CPU time into logic and drawing. A loop is opened once, then stepped frame by frame:
 * input goes in first, queued work runs, and only then do the timed parts start. Each step also
 * tells whether it was in play, so a caller can leave out the rest.
 */
#include "play_loop.h"

#include "game/rules/manager.h"
#include "game/ui/uimanager.h"
#include "scene/scene_file.h"

#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <random>

namespace vorla::bench {

namespace {

// Counts only the calling thread: time spent waiting and work done on other threads are left out.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::filesystem::path fresh_folder() {
    std::random_device rd;
    auto folder = std::filesystem::temp_directory_path() / ("vorla-frame-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

// Returns null with the reason in error if the window or renderer fails. The window comes first,
// as the renderer needs its GL context.
std::unique_ptr<PlayLoop> PlayLoop::open(glm::ivec2 size, std::uint64_t seed, std::string& error) {
    std::unique_ptr<PlayLoop> loop(new PlayLoop());
    sdl::WindowOptions options;
    options.width = size.x;
    options.height = size.y;
    options.vsync = false;
    options.max_fps = 0;
    loop->window_ = sdl::Window::open(options, error);
    if (!loop->window_) return nullptr;
    loop->renderer_ = std::make_unique<gl::Renderer>(VORLA_SOURCE_ASSETS, &loop->log_);
    if (!loop->renderer_->ok()) {
        error = loop->renderer_->error();
        return nullptr;
    }
    loop->folder_ = fresh_folder();
    loop->data_ = scene::load_scene(std::filesystem::path(VORLA_SOURCE_ASSETS) / "scene.json");
    loop->settings_ = platform::open_sqlite_settings(loop->folder_ / "settings.sqlite", loop->log_);
    loop->session_ = std::make_unique<app::Session>(loop->data_, *loop->settings_, loop->log_, loop->trace_, seed);
    loop->autopilot_ = std::make_unique<headless::Autopilot>(seed);
    loop->session_->scene().set_focus(true);
    return loop;
}

PlayLoop::~PlayLoop() {
    // The session was given a reference to the settings, so it goes first; the store then closes
    // before its folder is deleted.
    session_.reset();
    settings_.reset();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

// Between the first hop and the end of the game: the countdown, the end card and the
// menus are left out.
bool PlayLoop::in_play() const {
    const auto& built = session_->built();
    return built.manager->gameactive && built.manager->state == "Jumping" && !built.uimanager->countertext->enabled();
}

void PlayLoop::give_input() {
    engine::Scene& scene = session_->scene();
    if (!session_->built().manager->gameactive) {
        scene.pointer_down({540, 960});
        return;
    }
    if (const float dx = autopilot_->steer(*session_); dx != 0) scene.pointer_drag({dx, 0});
}

FrameSplit PlayLoop::frame(bool draw) {
    engine::Scene& scene = session_->scene();
    give_input();
    session_->queue().settle(std::chrono::seconds(5));
    session_->queue().drain();
    FrameSplit split;
    // Read before the scene advances, so a frame that ends the game still counts as in play.
    split.in_play = in_play();

    const double t0 = thread_seconds();
    scene.frame(1.0 / 60);
    const double t1 = thread_seconds();
    if (draw) renderer_->draw(scene, window_->drawable_size());
    const double t2 = thread_seconds();
    scene.end_of_frame();
    const double t3 = thread_seconds();

    // Outside both figures. glFinish waits for the drawing to complete, so it cannot spill into
    // the next frame.
    if (draw) {
        window_->swap();
        glFinish();
    }
    // With readings at 0, 2, 5 and 6 ms, logic is 2 + 1 = 3 ms and drawing 3 ms.
    split.logic = (t1 - t0) + (t3 - t2);
    split.draw = t2 - t1;
    return split;
}

} // namespace vorla::bench
