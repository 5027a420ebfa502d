/*
 * Draws a headless game into an offscreen window and saves its last game as an animated WebP. The
 * folder check comes before the game; the constructor then makes the window, renderer and capture,
 * render draws each frame, and save runs once the game is over. Setup failures throw, while save
 * reports its own through `line` and a false result.
 */
#include "headless_clip.h"

#include "platform/media/webp_animation.h"

#include <SDL.h>
#include <fmt/format.h>

#include <stdexcept>

namespace vorla::app {

void check_clip_folder(const std::filesystem::path& file) {
    std::error_code error;
    // A bare name such as "clip.webp" has an empty parent and passes, as it goes into the current
    // folder. The error_code overload makes a folder that cannot be examined count as absent.
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        throw std::runtime_error(fmt::format("{}: clip not saved: the folder is not there", file.string()));
}

// The window comes first because the renderer needs its GL context. The capture's lambda holds
// `this`, so the object must stay where it was built.
HeadlessClip::HeadlessClip(const std::filesystem::path& assets, int capture_height) {
    // No display is needed: the offscreen driver gives a real context.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    sdl::WindowOptions options;
    options.vsync = false;
    options.max_fps = 0;
    options.samples = 0;
    std::string error;
    window_ = sdl::Window::open(options, error);
    if (!window_) throw std::runtime_error("--clip needs an offscreen OpenGL context: " + error);
    renderer_ = std::make_unique<gl::Renderer>(assets, nullptr, gl::AntiAliasing::Auto);
    if (!renderer_->ok()) throw std::runtime_error("--clip cannot draw: " + renderer_->error());
    // As in the window: pixels are read back only for the clip, so the budget holds as
    // many captures.
    capture_ = std::make_unique<gl::GlScreenCapture>(gl::CaptureSource{0, [this] { return window_->drawable_size(); }},
                                                     gl::Readback::OnRequest, capture_height);
}

// Members go in reverse order: capture, renderer, then the window whose context they use.
HeadlessClip::~HeadlessClip() = default;

void HeadlessClip::render(const engine::Scene& scene) { renderer_->draw(scene, window_->drawable_size()); }

bool HeadlessClip::save(const game::recordmanager& recorder, const std::filesystem::path& file, std::string& line) {
    std::vector<game::clipframe> frames = recorder.lastgameclip();
    std::vector<std::vector<std::uint8_t>> pixels;
    for (const auto& frame : frames) {
        const auto* gl_frame = dynamic_cast<const gl::GlCapturedFrame*>(frame.texture.get());
        // `pixels[i]` must stay paired with `frames[i]`, so one unreadable frame fails the whole
        // clip instead of being skipped.
        pixels.push_back(gl_frame ? gl_frame->wait_pixels() : frame.texture->pixels());
        if (pixels.back().empty()) {
            line = fmt::format("{}: clip not saved: a captured frame could not be read", file.string());
            return false;
        }
    }
    const auto images = game::clipimages(frames, pixels);
    const std::string problem = platform::write_webp_animation(images, file);
    // An empty string from the writer means success.
    if (!problem.empty()) {
        line = fmt::format("{}: clip not saved: {}", file.string(), problem);
        return false;
    }
    line = fmt::format("clip of {} frames, {} x {}, saved to {}", images.size(), images[0].width, images[0].height,
                       file.string());
    return true;
}

} // namespace vorla::app
