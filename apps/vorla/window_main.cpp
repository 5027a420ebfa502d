// Plays in a window: SDL events in, the scene's frame, the renderer, the swap.
#include "window_main.h"

#include "app/replay_watch.h"
#include "app/session.h"
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/advert_hold.h"
#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/gl_driver_preload.h"
#include "backend/sdl/overlay_event_pump.h"
#include "backend/sdl/pipeline_warmup_threads.h"
#include "backend/sdl/sdl_input.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "backend/sdl/window.h"
#include "backend/text_entry/text_field_keyboard.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/media/folder_clip_saver.h"
#include "platform/media/pictures_folder.h"
#include "wiring/local_services.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>

namespace vorla::app {

namespace {

// The user's data folder: settings, leaderboard and analytics journals live there.
std::filesystem::path data_folder() {
    char* path = SDL_GetPrefPath("Vorla", "Vorla");
    std::filesystem::path folder = path ? path : std::filesystem::temp_directory_path() / "vorla";
    SDL_free(path);
    std::filesystem::create_directories(folder);
    return folder;
}

// Where linked shader programs are kept between starts: the desktop's cache folder
// ($XDG_CACHE_HOME, ~/.cache by default); none when not even a home folder is known.
std::filesystem::path program_cache_folder() {
    const auto environment = platform::process_environment();
    if (const auto cache = environment("XDG_CACHE_HOME")) return std::filesystem::path(*cache) / "vorla" / "programs";
    if (const auto home = environment("HOME")) return std::filesystem::path(*home) / ".cache" / "vorla" / "programs";
    return {};
}

} // namespace

int run_window(const Options& options, std::future<scene::SceneData> scene_data, const std::filesystem::path& assets,
               std::chrono::steady_clock::time_point started) {
    // The GL driver loads on another thread while SDL's video starts.
    sdl::GlDriverPreload driver_preload;
    auto log = platform::make_console_log();
    sdl::WindowOptions window_options;
    window_options.width = options.width;
    window_options.height = options.height;
    window_options.fullscreen = options.fullscreen;
    // The renderer smooths edges in buffers of its own, picked once it knows the GPU.
    window_options.samples = 0;
    std::string error;
    auto window = sdl::Window::open(window_options, error);
    if (!window) {
        std::cerr << "vorla: cannot open the window: " << error << '\n';
        return 1;
    }
    const scene::SceneData data = scene_data.get();
    const auto antialiasing = gl::parse_antialiasing(data.display.antialiasing).value_or(gl::AntiAliasing::Auto);
    // The driver's code for the first frame is made on other threads while the game gets
    // ready; the session comes first, so they know at once which parts the menu draws.
    sdl::PipelineWarmupThreads warmup(*window, antialiasing, *log);

    const auto folder = data_folder();
    auto settings = platform::open_sqlite_settings(folder / "settings.sqlite", *log);
    platform::NullTrace trace;
    platform::MainThreadQueue queue;
    sdl::AdvertOverlay overlay;
    // The name field: an in-game panel that takes SDL's text input while it is open.
    text_entry::TextFieldKeyboard keyboard;
    LocalServices services(data.services, folder, assets, queue, *log, trace, *settings, overlay, &keyboard);
    platform::SdlMixerDevice audio(assets / "sounds", *log);
    // Pixels are read back only for a clip the player saves.
    gl::GlScreenCapture capture({0, [&window] { return window->drawable_size(); }}, gl::Readback::OnRequest,
                                data.capture.height);
    platform::FolderClipSaver clips([] { return platform::pictures_folder(platform::process_environment()); }, queue);
    game::Services wired = services.services();
    wired.audio = &audio;
    wired.capture = &capture;
    wired.clips = &clips;
    const std::uint64_t seed = options.seed.value_or(std::random_device{}());
    WatchScreen watching(data, *log);
    wired.watchreplay = watching.requests();
    Session session(data, *settings, *log, trace, seed, wired, &queue);
    services.keep_install_id(*settings);

    // The parts the first frame draws go first; the rest once it is on the screen.
    warmup.draw(gl::warmup_parts_of(session.scene()));
    gl::Renderer renderer(assets, log.get(), antialiasing, program_cache_folder());
    if (!renderer.ok()) {
        std::cerr << "vorla: cannot draw: " << renderer.error() << '\n';
        return 1;
    }
    log->write(window->describe() + ", anti-aliasing " + gl::antialiasing_name(renderer.antialiasing()));

    sdl::Input input;
    engine::Scene& scene = session.scene();
    keyboard.set_scene(&scene);
    input.set_text_hook([&keyboard](const sdl::TextInputEvent& e) {
        using K = sdl::TextInputEvent::Kind;
        if (e.kind == K::Text) keyboard.type(e.text);
        else if (e.kind == K::Backspace) keyboard.backspace();
        else if (e.kind == K::Enter) keyboard.enter();
        else keyboard.escape(); // Escape or back closes the field instead of quitting
    });
    sdl::AdvertHold hold(scene, overlay, audio);
    auto last = std::chrono::steady_clock::now();
    bool first = true;
    double warmup_wait_ms = 0;
    for (;;) {
        if (keyboard.is_open() != input.text_entry_active())
            keyboard.is_open() ? input.start_text_entry() : input.stop_text_entry();
        // While a record's game is watched, it takes the frames and the pointer; the
        // player's own session waits.
        ReplayWatch* watch = watching.update();
        engine::Scene& shown = watch ? watch->scene() : scene;
        const engine::ScreenArea screen = gl::screen_area(window->drawable_size(), window->safe_insets());
        scene.set_screen(screen);
        shown.set_screen(screen);
        if (!sdl::pump_events(*window, input, overlay, shown) || scene.quit_requested()) break;
        queue.drain();
        const auto now = std::chrono::steady_clock::now();
        const double dt = first ? 1.0 / 60 : std::chrono::duration<double>(now - last).count();
        last = now;
        // Turned on its side the game waits under the portrait cover: no game time passes.
        const double played = screen.landscape() ? 0.0 : dt;
        if (watch) watch->frame(played);
        else hold.frame(played);
        const glm::ivec2 drawable = window->drawable_size();
        if (first) warmup_wait_ms = warmup.wait();
        renderer.draw(shown, drawable);
        // Captures at the end of the frame show what the player saw, the advert included.
        overlay.draw(drawable);
        if (watch) watch->end_of_frame();
        else hold.end_of_frame();
        if (scene.target_frame_rate() > 0) window->set_frame_rate(scene.target_frame_rate());
        window->swap();
        if (first) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            log->write("first frame after " + std::to_string(static_cast<int>(ms)) + " ms, " +
                       std::to_string(static_cast<int>(warmup_wait_ms)) +
                       " ms of it waiting for the drawing's warm-up");
            first = false;
            warmup.draw(warmup.parts_left());
            driver_preload.finish();
        }
    }
    // The player is done: the window goes now, the rest is tidying up. Every setting and
    // analytics line is on disk already; the services let go of what the network holds.
    window->hide();
    keyboard.set_scene(nullptr); // its panel lives in the scene, which goes first
    return 0;
}

} // namespace vorla::app
