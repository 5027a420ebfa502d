// Opens the window, builds the renderer and a play scene, and presents one frame; then
// writes one byte to the file descriptor given as its argument (when there is one) and
// exits. The benchmark starts it as a fresh process and times start to that byte.
// With --report it prints where the time went.
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "bench_scene.h"

#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

} // namespace

int main(int argc, char** argv) {
    using namespace vorla;
    const auto start = Clock::now();
    const bool report = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    const int signal_fd = argc > 1 && !report ? std::atoi(argv[1]) : -1;

    std::string error;
    sdl::WindowOptions options;
    auto window = sdl::Window::open(options, error);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 1;
    }
    const double opened = ms_since(start);
    gl::Renderer renderer(VORLA_ASSETS_DIR);
    if (!renderer.ok()) {
        std::fprintf(stderr, "renderer: %s\n", renderer.error().c_str());
        return 1;
    }
    const double ready = ms_since(start);
    engine::Scene scene;
    bench::build_play_scene(scene);
    const double built = ms_since(start);
    renderer.draw(scene, window->drawable_size());
    window->swap();
    glFinish();
    const double presented = ms_since(start);
    if (signal_fd >= 0 && write(signal_fd, "1", 1) != 1) return 1;
    if (report)
        std::printf("window %.1f ms, renderer %.1f ms, scene %.1f ms, first frame presented %.1f ms after main (%s)\n",
                    opened, ready - opened, built - ready, presented, window->describe().c_str());
    return 0;
}
