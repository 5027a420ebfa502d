#pragma once
#include "app/replay_watch.h"
#include "app/session.h"
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/renderer.h"
#include "backend/gl/resolution_governor.h"
#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/sdl_input.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "backend/sdl/window.h"
#include "backend/text_entry/text_field_keyboard.h"
#include "backend/web/browser/page_focus.h"
#include "backend/web/browser/page_text_field.h"
#include "platform/core/trace.h"
#include "wiring/local_services.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace vorla::web {

// Everything one game in the page holds, in the order it is built and torn down: the
// canvas window, its renderer, the stored settings, the services and the scene.
class WebGame {
public:
    // Null with `error` set when the canvas has no WebGL 2.
    static std::unique_ptr<WebGame> start(const scene::SceneData& data, const std::filesystem::path& assets,
                                          const std::filesystem::path& folder,
                                          std::unique_ptr<platform::SettingsStore> settings,
                                          std::unique_ptr<platform::Log> log, std::string& error);
    ~WebGame();

    // One frame of the browser's animation loop. False once the game asked to quit.
    bool frame();

private:
    WebGame() = default;
    void tell_calm(bool watching);
    void fit_canvas();

    std::unique_ptr<platform::Log> log_;
    scene::SceneData data_; // kept for the leaderboard games a player watches
    std::unique_ptr<sdl::Window> window_;
    std::unique_ptr<gl::Renderer> renderer_;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<platform::Trace> trace_;
    platform::MainThreadQueue queue_;
    sdl::AdvertOverlay overlay_;
    text_entry::TextFieldKeyboard keyboard_;
    std::unique_ptr<app::LocalServices> services_;
    std::unique_ptr<platform::SdlMixerDevice> audio_;
    std::unique_ptr<gl::GlScreenCapture> capture_;
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<app::WatchScreen> watching_;
    std::unique_ptr<PageFocus> focus_;
    std::unique_ptr<PageTextField> text_field_;
    sdl::Input input_;
    std::chrono::steady_clock::time_point last_;
    bool first_ = true;
    bool calm_ = false; // as the page was last told
    gl::ResolutionGovernor governor_;
    double pixel_ratio_ = 0; // canvas pixels per CSS pixel
    double ratio_cap_ = 2;   // the most of them ("?ratio=" for measuring)
    double held_scale_ = 0;  // the 3D view's share held by "?scale=", or 0
    double frame_ms_ = 0;    // the frame time to hold set by "?frame-ms=", or 0
    double last_frame_ms_ = 0;
};

} // namespace vorla::web
