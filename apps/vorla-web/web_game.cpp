#include "web_game.h"

#include "backend/sdl/overlay_event_pump.h"
#include "backend/web/browser/page_trace.h"
#include "game/rules/manager.h"
#include "page_probe.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <random>

// The page script reads these marks: the first drawn frame (for its figures and tests).
EM_JS(void, vorla_mark_first_frame, (), {
    Module.vorlaFirstFrame = performance.now();
    if (Module.onFirstFrame) Module.onFirstFrame();
});

// The page reloads into a new build only at a calm moment (see web/index.html).
EM_JS(void, vorla_note_calm, (bool calm), {
    if (Module.onCalm) Module.onCalm(calm);
});

namespace vorla::web {
namespace {

// The page's origin, such as "http://127.0.0.1:8080": the leaderboard server that served
// the game answers its API there too.
EM_JS(char*, vorla_page_origin, (), {
    const origin = location.protocol.startsWith("http") ? location.origin : "";
    const size = lengthBytesUTF8(origin) + 1;
    const text = _malloc(size);
    stringToUTF8(origin, text, size);
    return text;
});

// "?seed=N" in the page's address: the game's random numbers, as the headless runner's
// --seed; 0 when absent (then they are random).
EM_JS(double, vorla_page_seed, (), {
    const seed = Number(new URLSearchParams(location.search).get("seed"));
    return Number.isSafeInteger(seed) && seed > 0 ? seed : 0;
});

// "?scale=S" (0.25 to 1) in the page's address holds the 3D view at that share of the
// canvas, for measuring; 0 when absent (then it follows the frame time).
EM_JS(double, vorla_page_scale, (), {
    const scale = Number(new URLSearchParams(location.search).get("scale"));
    return scale >= 0.25 && scale <= 1 ? scale : 0;
});

// "?ratio=R" (1 to 4): the canvas's most pixels per CSS pixel in place of the built-in cap.
EM_JS(double, vorla_page_ratio, (), {
    const ratio = Number(new URLSearchParams(location.search).get("ratio"));
    return ratio >= 1 && ratio <= 4 ? ratio : 0;
});

// "?frame-ms=F" (8 to 200): the frame time the 3D view's share is set to hold, in place of
// 60 frames a second (tests on a busy machine, where 60 cannot be promised).
EM_JS(double, vorla_page_frame_ms, (), {
    const ms = Number(new URLSearchParams(location.search).get("frame-ms"));
    return ms >= 8 && ms <= 200 ? ms : 0;
});

std::uint64_t game_seed() {
    const double seed = vorla_page_seed();
    return seed > 0 ? static_cast<std::uint64_t>(seed) : std::random_device{}();
}

// The page's safe area (env(safe-area-inset-*), kept in Module.vorlaSafeArea by the page
// as CSS pixels: top, right, bottom, left) in the canvas's drawable pixels.
EM_JS(void, vorla_safe_insets, (float* out), {
    const inset = Module.vorlaSafeArea || [ 0, 0, 0, 0 ];
    const canvas = Module.canvas;
    const scale = canvas && canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
    for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = (Number(inset[i]) || 0) * scale;
});

// A mouse or trackpad that hovers: a desktop browser, with a real keyboard beside it.
EM_JS(int, vorla_page_has_keys, (),
      { return window.matchMedia && window.matchMedia("(hover: hover) and (pointer: fine)").matches ? 1 : 0; });

gl::SafeInsets safe_insets() {
    float inset[4] = {0, 0, 0, 0};
    vorla_safe_insets(inset);
    return {inset[0], inset[1], inset[2], inset[3]};
}

std::string page_origin() {
    char* text = vorla_page_origin();
    std::string origin(text);
    free(text);
    return origin;
}

sdl::WindowOptions canvas_options() {
    sdl::WindowOptions options;
    options.gles = true; // WebGL 2
    options.max_fps = 0; // the browser's animation frames pace the loop
    options.samples = 4;
    return options;
}

// Canvas pixels per CSS pixel at most: past it a phone's screen shows little more, and each
// pixel costs its GPU. Text and widgets are drawn at this ratio; the 3D view at a share of it.
constexpr double most_pixel_ratio = 2;

// The canvas's own pixels: SDL reports its size at the full device ratio, which the canvas
// does not have (touches, mapped by proportion, are right either way).
glm::ivec2 canvas_pixels() {
    glm::ivec2 size{0};
    emscripten_get_canvas_element_size("#canvas", &size.x, &size.y);
    return size;
}

} // namespace

std::unique_ptr<WebGame> WebGame::start(const scene::SceneData& data, const std::filesystem::path& assets,
                                        const std::filesystem::path& folder,
                                        std::unique_ptr<platform::SettingsStore> settings,
                                        std::unique_ptr<platform::Log> log, std::string& error) {
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<WebGame> game(new WebGame());
    game->log_ = std::move(log);
    auto* self = game.get();
    game->trace_ = make_page_trace([self] { return self->session_ ? self->session_->scene().time() : 0.0; });
    game->window_ = sdl::Window::open(canvas_options(), error);
    if (!game->window_) return nullptr;
    game->renderer_ = std::make_unique<gl::Renderer>(assets, game->log_.get());
    if (!game->renderer_->ok()) {
        error = game->renderer_->error();
        return nullptr;
    }
    game->settings_ = std::move(settings);

    scene::ServiceData services = data.services;
    // With no server named in the scene, the one that served the page keeps the leaderboard.
    if (services.databaseurl.empty()) services.databaseurl = page_origin();
    game->services_ =
        std::make_unique<app::LocalServices>(services, folder, assets, game->queue_, *game->log_, *game->trace_,
                                             *game->settings_, game->overlay_, &game->keyboard_);
    game->audio_ = std::make_unique<platform::SdlMixerDevice>(assets / "sounds", *game->log_);
    game->capture_ = std::make_unique<gl::GlScreenCapture>(gl::CaptureSource{0, canvas_pixels});
    game::Services wired = game->services_->services();
    wired.audio = game->audio_.get();
    wired.capture = game->capture_.get();
    game->data_ = data;
    game->watching_ = std::make_unique<app::WatchScreen>(game->data_, *game->log_);
    wired.watchreplay = game->watching_->requests();
    game->session_ = std::make_unique<app::Session>(data, *game->settings_, *game->log_, *game->trace_, game_seed(),
                                                    wired, &game->queue_);
    game->focus_ = std::make_unique<PageFocus>();
    install_page_probe(page_trace_wanted());

    game->keyboard_.set_scene(&game->session_->scene());
    // Key hints only where the keys are real; a phone's own keyboard has its own labels.
    game->keyboard_.set_key_hints(vorla_page_has_keys() != 0);
    game->text_field_ = std::make_unique<PageTextField>(game->keyboard_);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    game->log_->write("game built in " + std::to_string(static_cast<int>(ms)) + " ms");
    game->last_ = std::chrono::steady_clock::now();
    game->ratio_cap_ = vorla_page_ratio() > 0 ? vorla_page_ratio() : most_pixel_ratio;
    game->held_scale_ = vorla_page_scale();
    game->frame_ms_ = vorla_page_frame_ms();
    return game;
}

WebGame::~WebGame() {
    text_field_.reset();
    keyboard_.set_scene(nullptr); // its panel lives in the scene, which goes first
}

bool WebGame::frame() {
    const double started = emscripten_get_now();
    if (!first_) governor_.frame(started - last_frame_ms_);
    last_frame_ms_ = started;
    fit_canvas();
    engine::Scene& scene = session_->scene();
    text_field_->update();
    // While a record's game is watched, it takes the frames and the pointer; the player's
    // own session waits.
    app::ReplayWatch* watch = watching_->update();
    engine::Scene& shown = watch ? watch->scene() : scene;
    // The canvas's own pixels, as the frame is drawn in and the insets are measured in.
    const engine::ScreenArea screen = gl::screen_area(canvas_pixels(), safe_insets());
    scene.set_screen(screen);
    shown.set_screen(screen);
    if (!sdl::pump_events(*window_, input_, overlay_, shown) || scene.quit_requested()) return false;
    focus_->deliver(scene);
    queue_.drain();
    const auto now = std::chrono::steady_clock::now();
    const double dt = first_ ? 1.0 / 60 : std::chrono::duration<double>(now - last_).count();
    last_ = now;
    // A page back from hidden has one long frame: the engine takes it step by step.
    // Turned on its side the game waits under the portrait cover: no game time passes.
    const double played = screen.landscape() ? 0.0 : dt;
    if (watch) watch->frame(played);
    else scene.frame(played);
    overlay_.tick(dt);
    const glm::ivec2 drawable = canvas_pixels();
    renderer_->set_view_scale(governor_.scale());
    renderer_->draw(shown, drawable);
    note_resolution(pixel_ratio_, governor_.scale(), drawable, renderer_->stats().view_size);
    overlay_.draw(drawable);
    if (watch) watch->end_of_frame();
    else scene.end_of_frame();
    window_->swap();
    note_frame(emscripten_get_now() - started);
    tell_calm(watch != nullptr);
    if (first_) {
        first_ = false;
        vorla_mark_first_frame();
    }
    return true;
}

} // namespace vorla::web

namespace vorla::web {

// The canvas holds the screen's CSS size times the capped ratio (SDL sets the full ratio on
// a resize: the next frame takes it back). The 3D view may go down to one pixel per CSS
// pixel, so a screen at ratio 1 keeps its resolution whatever its frames do.
void WebGame::fit_canvas() {
    double css_w = 0, css_h = 0;
    if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS || css_w <= 0) return;
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), ratio_cap_);
    if (ratio != pixel_ratio_) {
        pixel_ratio_ = ratio;
        gl::ResolutionGovernor::Limits limits;
        limits.lowest = std::min(1.0, std::max(0.5, 1 / ratio));
        if (held_scale_ > 0) limits.lowest = limits.highest = held_scale_;
        if (frame_ms_ > 0) limits.frame_ms = frame_ms_;
        governor_ = gl::ResolutionGovernor(limits);
    }
    const int want_w = static_cast<int>(std::lround(css_w * ratio));
    const int want_h = static_cast<int>(std::lround(css_h * ratio));
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    if (w != want_w || h != want_h) emscripten_set_canvas_element_size("#canvas", want_w, want_h);
}

// Nothing a reload would cut: no game from the touch that starts it to the restart menu,
// no record's game being watched, no name being typed, no advert on the screen.
void WebGame::tell_calm(bool watching) {
    const auto* m = game::manager::ins();
    const bool calm = m && !m->gameactive && !watching && !keyboard_.is_open() && !overlay_.showing();
    if (calm == calm_) return;
    calm_ = calm;
    vorla_note_calm(calm);
}

} // namespace vorla::web
