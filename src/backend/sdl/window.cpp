/*
 * Opens the game's window with an OpenGL context current on the calling thread, trying desktop GL
 * and GL ES, with and without multisampling, until a context of the needed version comes up. Each
 * attempt sets SDL's process-wide GL attributes before it creates a window, and a failed one
 * destroys what it made. The attributes of the successful attempt stay in force, and the hidden
 * window of a side context is made from them. After that, swapping paces and presents the frames,
 * while the safe insets are worked out from the display's usable bounds and cached.
 */
#include "backend/sdl/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace vorla::sdl {
namespace {

// The reset drops what an earlier attempt left behind, such as the forward-compatible flag, which
// the ES branch does not clear itself.
void set_context_attributes(bool gles, int samples) {
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// Needs a current context, since it asks the driver what was really made. The version reads as ten
// times the major number plus the minor: 3.3 is 33, ES 3.0 is 30.
bool context_is_usable(bool gles) {
    if (epoxy_is_desktop_gl() == gles) return false;
    return epoxy_gl_version() >= (gles ? 30 : 33);
}

// Adaptive vsync first (tears rather than stutters when a frame is late), then plain.
bool enable_vsync(bool wanted) {
    if (!wanted) {
        SDL_GL_SetSwapInterval(0);
        return false;
    }
    // SDL refuses -1 where adaptive vsync is not supported, and the second call then asks for
    // plain vsync. The result is false when both are refused.
    return SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
}

std::chrono::nanoseconds steady_now() { return std::chrono::steady_clock::now().time_since_epoch(); }

} // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    // The hints go in before video starts, because SDL reads the DPI awareness during that start.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("video could not start: ") + SDL_GetError();
        return nullptr;
    }
    // From here on the destructor balances SDL_InitSubSystem, on the failing return as well. Above
    // this line video never started, so there is nothing to shut down.
    std::unique_ptr<Window> window(new Window());
    // Without multisampling where the driver has none for this window.
    std::vector<int> tries{std::max(options.samples, 0)};
    if (tries[0] > 0) tries.push_back(0);
    for (int samples : tries) {
        // With 4 samples and gles false the order is desktop 4x, ES 4x, desktop without, ES
        // without: the other API is preferred to losing multisampling.
        if (window->create(options, options.gles, samples) || window->create(options, !options.gles, samples)) {
            // The swap interval belongs to the current context, so this has to follow a successful
            // create().
            window->vsync_ = enable_vsync(options.vsync);
            window->limiter_.set_rate(options.max_fps);
            // Desktop SDL starts with text input on; the name field turns it on when it needs it.
            SDL_StopTextInput();
            return window;
        }
    }
    error = std::string("no OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
}

// Leaves either a window with its context current, or false with both handles null. The attributes
// must be set before the window is created, because SDL picks the pixel format from them at that
// point.
bool Window::create(const WindowOptions& options, bool gles, int samples) {
    destroy();
    set_context_attributes(gles, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    glm::ivec2 size{options.width, options.height};
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Without a window manager nothing resizes a fullscreen window: start it display-sized.
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) size = {mode.w, mode.h};
    }
    window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    // The order matters: the version may be asked only once the context exists and is current.
    if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0 || !context_is_usable(gles)) {
        destroy();
        return false;
    }
    gles_ = gles;
    samples_ = samples;
    return true;
}

// The context goes before its window. Clearing both handles makes a repeated call harmless, which
// create() and the destructor rely on.
void Window::destroy() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
}

Window::~Window() {
    destroy();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<SideContext> Window::open_side_context(std::string& error) {
#ifdef __EMSCRIPTEN__
    error = "the page draws on one thread";
    return nullptr;
#else
    // On a failed return the SideContext destructor removes a hidden window that was already made.
    std::unique_ptr<SideContext> side(new SideContext());
    // The GL attributes this window was made with still stand, so the hidden window gets
    // the same configuration and its context the same version.
    side->window_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (side->window_) side->context_ = SDL_GL_CreateContext(side->window_);
    if (!side->context_) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_GetDrawableSize(side->window_, &side->size_.x, &side->size_.y);
    // Making a context makes it current: the game's goes back.
    SDL_GL_MakeCurrent(window_, context_);
    // Where SDL draws through EGL (Wayland, the offscreen driver), a thread sees a context
    // only under the client API bound on that thread, and a new thread starts with GL ES.
    // SDL opens libEGL for itself, out of the global namespace: asked for only if loaded.
    if (void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        using CurrentContext = void* (*)();
        using QueryApi = unsigned (*)();
        const auto current = reinterpret_cast<CurrentContext>(dlsym(egl, "eglGetCurrentContext"));
        const auto query = reinterpret_cast<QueryApi>(dlsym(egl, "eglQueryAPI"));
        side->bind_api_ = dlsym(egl, "eglBindAPI");
        // A null current context means SDL is not drawing through EGL, even if the library is
        // loaded; egl_api_ then stays 0 and make_current() binds nothing. The query answers for
        // the calling thread, so it has to run here, with the game's context current again.
        if (current && query && side->bind_api_ && current()) side->egl_api_ = query();
        dlclose(egl); // SDL's own handle keeps it loaded
    }
    return side;
#endif
}

SideContext::~SideContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SideContext::make_current() {
    using BindApi = unsigned (*)(unsigned);
    // The binding is per thread, so it is done on the drawing thread at each call and not once at
    // creation.
    if (egl_api_) reinterpret_cast<BindApi>(bind_api_)(egl_api_);
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

// A null context detaches the current one from the calling thread, which frees it for the owning
// thread to destroy.
void SideContext::release() { SDL_GL_MakeCurrent(window_, nullptr); }

glm::ivec2 Window::drawable_size() const {
    glm::ivec2 size;
    SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
    return size;
}

glm::ivec2 Window::window_size() const {
    glm::ivec2 size;
    SDL_GetWindowSize(window_, &size.x, &size.y);
    return size;
}

// The cache key is position and size together. Its initial value of all -1 matches no real window,
// as a size is not negative, so the first call does the work. When the display cannot be asked,
// zero insets are cached until the window moves or is resized.
gl::SafeInsets Window::safe_insets() const {
    glm::ivec2 at, size = window_size();
    SDL_GetWindowPosition(window_, &at.x, &at.y);
    const glm::ivec4 key(at, size);
    if (key == insets_for_) return insets_;
    insets_for_ = key;
    insets_ = {};
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect usable;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return insets_;
    // The lower bound of 1 avoids a division by zero for an empty window. A window 540 wide with
    // 1080 drawable pixels gives a scale of 2.
    const glm::vec2 scale = glm::vec2(drawable_size()) / glm::max(glm::vec2(size), glm::vec2(1));
    insets_ = insets_outside(key, {usable.x, usable.y, usable.w, usable.h}, scale);
    return insets_;
}

// In both rectangles z is the width and w the height. For a window {0, 0, 1920, 1080}, usable
// bounds {0, 40, 1920, 1000} and scale 2, the top is 40 * 2 = 80 and the bottom (1080 - 1040) * 2
// = 80. A side where the window ends inside the bounds would come out negative and is held at 0.
gl::SafeInsets insets_outside(glm::ivec4 window, glm::ivec4 usable, glm::vec2 scale) {
    gl::SafeInsets insets;
    insets.left = float(std::max(usable.x - window.x, 0)) * scale.x;
    insets.top = float(std::max(usable.y - window.y, 0)) * scale.y;
    insets.right = float(std::max(window.x + window.z - (usable.x + usable.z), 0)) * scale.x;
    insets.bottom = float(std::max(window.y + window.w - (usable.y + usable.w), 0)) * scale.y;
    return insets;
}

void Window::hide() {
    if (window_) SDL_HideWindow(window_);
}

// The wait comes before the present, so a frame finished early is held back instead of shown
// early.
void Window::swap() {
    const auto wait = limiter_.wait_before_present(steady_now());
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
    SDL_GL_SwapWindow(window_);
}

void Window::set_fullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::string Window::describe() const {
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        // glGetString can return null, and a std::string must not be built from that.
        return std::string(s ? s : "?");
    };
    return text(GL_RENDERER) + ", " + text(GL_VERSION) + (vsync_ ? ", vsync" : ", no vsync") + ", " +
           std::to_string(samples_) + "x MSAA";
}

} // namespace vorla::sdl
