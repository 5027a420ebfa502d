// Frames of the game in play in a real window, as the game's window loop makes them, with
// the CPU time of the whole process (every thread: the rasteriser's too) per frame.
// One configuration a run, so runs can be interleaved from outside (window_cpu.py):
//   build/bench/frame/vorla_window_frames --aa fxaa --capture on --size 540x960 --frames 600 [--every N]
//       [--buffer own|window]
// --buffer own: draw into a screen buffer of our own, capture from it and copy it into the
// window; window (the default, as the game does): draw and capture in the window itself.
// Prints one JSON line: cpu_ms and wall_ms per frame in play, and what was drawn.
#include "app/headless/autopilot.h"
#include "app/session.h"
#include "backend/gl/gl_screen_capture.h"
#include "backend/gl/renderer.h"
#include "backend/gl/screen_buffer.h"
#include "backend/headless/jsonl_trace.h"
#include "backend/sdl/window.h"
#include "game/rules/manager.h"
#include "game/ui/uimanager.h"
#include "platform/core/log.h"
#include "scene/scene_file.h"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace vorla;

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Config {
    gl::AntiAliasing aa = gl::AntiAliasing::Auto;
    bool capture = false;
    bool own_buffer = false;
    int width = 540, height = 960;
    int frames = 600;
    int fps = 0;   // 0: as fast as it goes, like the peer's measurement
    int every = 0; // captures every this many frames; 0: as the scene says
    // Frames before counting: the track built, texts cached, and the captures' budget filled
    // (from then on their memory is reused, as over a long session).
    int warmup = 600;
};

Config parse(int argc, char** argv) {
    Config c;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--aa") c.aa = gl::parse_antialiasing(value).value_or(gl::AntiAliasing::Auto);
        else if (flag == "--capture") c.capture = value == "on";
        else if (flag == "--buffer") c.own_buffer = value == "own";
        else if (flag == "--size") std::sscanf(value.c_str(), "%dx%d", &c.width, &c.height);
        else if (flag == "--frames") c.frames = std::stoi(value);
        else if (flag == "--fps") c.fps = std::stoi(value);
        else if (flag == "--every") c.every = std::stoi(value);
        else if (flag == "--warmup") c.warmup = std::stoi(value);
    }
    return c;
}

} // namespace

int main(int argc, char** argv) {
    const Config config = parse(argc, argv);
    sdl::WindowOptions options;
    options.width = config.width;
    options.height = config.height;
    options.vsync = false;
    options.max_fps = config.fps;
    options.samples = 0; // as the game opens it: the renderer smooths edges itself
    std::string error;
    auto window = sdl::Window::open(options, error);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 1;
    }
    platform::NullLog log;
    gl::Renderer renderer(VORLA_SOURCE_ASSETS, &log, config.aa);
    scene::SceneData data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    if (config.every > 0) data.capture.everyframes = config.every;
    gl::ScreenBuffer screen(config.own_buffer);
    gl::GlScreenCapture capture(screen.capture_source(), gl::Readback::OnRequest, data.capture.height);
    const auto folder =
        std::filesystem::temp_directory_path() / fmt::format("vorla-window-frames-{}", std::random_device{}());
    std::filesystem::create_directories(folder);
    auto settings = platform::open_sqlite_settings(folder / "settings.sqlite", log);
    headless::JsonlTrace trace(nullptr, nullptr);
    game::Services services;
    if (config.capture) services.capture = &capture;
    int result = 0;
    {
        app::Session session(data, *settings, log, trace, 7, services);
        headless::Autopilot autopilot(7);
        engine::Scene& scene = session.scene();
        scene.set_focus(true);
        const auto& built = session.built();
        auto in_play = [&] { return built.manager->gameactive && !built.uimanager->countertext->enabled(); };
        double cpu = 0, wall = 0;
        int counted = 0, total = 0;
        while (counted < config.frames && total < config.warmup + config.frames * 20) {
            if (!built.manager->gameactive) scene.pointer_down({540, 960});
            else if (const float dx = autopilot.steer(session); dx != 0) scene.pointer_drag({dx, 0});
            session.queue().drain();
            const bool counting = in_play() && total >= config.warmup;
            const double c0 = process_cpu_seconds(), w0 = now_seconds();
            scene.frame(1.0 / 60);
            screen.begin(window->drawable_size());
            renderer.draw(scene, window->drawable_size());
            scene.end_of_frame();
            screen.present();
            window->swap();
            if (counting) {
                cpu += process_cpu_seconds() - c0;
                wall += now_seconds() - w0;
                ++counted;
            }
            ++total;
        }
        if (counted == 0) result = 1;
        std::printf("{\"aa\": \"%s\", \"capture\": %s, \"size\": \"%dx%d\", \"frames\": %d, \"cpu_ms\": %.3f, "
                    "\"wall_ms\": %.3f, \"buffer\": \"%s\", "
                    "\"renderer\": \"%s\"}\n",
                    gl::antialiasing_name(renderer.antialiasing()), config.capture ? "true" : "false", config.width,
                    config.height, counted, counted ? cpu * 1e3 / counted : 0.0, counted ? wall * 1e3 / counted : 0.0,
                    config.own_buffer ? "own" : "window", window->describe().c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}
