#pragma once
#include "backend/gl/canvas_fit.h"
#include "backend/sdl/frame_limiter.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace vorla::sdl {

// The drawable pixels on each side of a window (x, y, width, height in window coordinates)
// that lie outside the display's usable bounds (the same units); `scale`: drawable pixels
// per window coordinate.
gl::SafeInsets insets_outside(glm::ivec4 window, glm::ivec4 usable, glm::vec2 scale);

struct WindowOptions {
    int width = 540, height = 960; // window coordinates; portrait
    bool fullscreen = false;
    bool vsync = true;
    // Frames per second held by a limiter when the swap does not wait for the display;
    // 0 for no limit (benchmarks, tests).
    int max_fps = 60;
    int samples = 4;   // multisample anti-aliasing; 0 for none
    bool gles = false; // ask for OpenGL ES 3.0 first instead of desktop OpenGL 3.3 core
    std::string title = "Vorla";
};

// An OpenGL context of its own on a hidden window of the same kind as the game's (the same
// pixel formats), for drawing on another thread. Made and destroyed on the thread that owns
// the game's window; in between it is made current on one other thread, and released there
// before it is destroyed.
class SideContext {
public:
    ~SideContext();
    SideContext(const SideContext&) = delete;
    SideContext& operator=(const SideContext&) = delete;

    bool make_current();                      // on the thread that draws with it
    void release();                           // on that thread, when done
    glm::ivec2 size() const { return size_; } // of its drawable, in pixels

private:
    friend class Window;
    SideContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    glm::ivec2 size_{0};
    unsigned egl_api_ = 0;     // the client API to bind first, where SDL draws through EGL
    void* bind_api_ = nullptr; // eglBindAPI, there
};

// The game's window with its OpenGL context, current on the thread that opened it.
// Opening the window initialises SDL's video; closing it shuts video down again.
class Window {
public:
    // Null with `error` set when no window or no usable context could be made.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 drawable_size() const; // pixels GL draws into
    glm::ivec2 window_size() const;   // coordinates of mouse events
    // Drawable pixels on each side that the display keeps for itself (a task bar or dock
    // under a full-screen window): the part of the window outside the display's usable bounds.
    gl::SafeInsets safe_insets() const;
    void swap();
    // Off the screen at once; the window and its context stay until destroyed.
    void hide();
    void set_fullscreen(bool fullscreen);
    void set_frame_rate(int fps) { limiter_.set_rate(fps); }

    bool gles() const { return gles_; }
    bool vsync() const { return vsync_; }
    int samples() const { return samples_; }
    // The GL vendor, renderer and version, for the start-up log line.
    std::string describe() const;
    SDL_Window* handle() const { return window_; }
    // A context for another thread, its hidden window made like this one; the window's own
    // context stays current here. Null with `error` set when none could be made.
    std::unique_ptr<SideContext> open_side_context(std::string& error);

private:
    Window() = default;
    bool create(const WindowOptions& options, bool gles, int samples);
    void destroy();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    bool vsync_ = false;
    int samples_ = 0;
    FrameLimiter limiter_;
    // The display's usable bounds take a round trip to the window system: asked again only
    // when the window moves or changes size.
    mutable glm::ivec4 insets_for_{-1};
    mutable gl::SafeInsets insets_;
};

} // namespace vorla::sdl
