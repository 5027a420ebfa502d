#pragma once
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "game/capture/recordmanager.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::app {

// Throws std::runtime_error when the folder `file` would go into is not there: looked at
// before the game, which a clip run draws frame by frame only to lose at the end.
void check_clip_folder(const std::filesystem::path& file);

// What a headless run needs to save the last game's clip: the frames drawn by the real
// renderer into an offscreen window and captured as the game's window would.
class HeadlessClip {
public:
    // Throws std::runtime_error when no offscreen context can be made.
    HeadlessClip(const std::filesystem::path& assets, int capture_height);
    ~HeadlessClip();

    platform::ScreenCapture& capture() { return *capture_; }
    void render(const engine::Scene& scene);
    // Writes the recorder's last game clip to `file`; returns a line for the user and
    // whether the clip was saved.
    bool save(const game::recordmanager& recorder, const std::filesystem::path& file, std::string& line);

private:
    std::unique_ptr<sdl::Window> window_;
    std::unique_ptr<gl::Renderer> renderer_;
    std::unique_ptr<gl::GlScreenCapture> capture_;
};

} // namespace vorla::app
