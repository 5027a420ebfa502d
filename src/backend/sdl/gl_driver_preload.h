#pragma once
#include <thread>

namespace vorla::sdl {

// Loading the system's OpenGL driver is the longest step of opening the window: with Mesa
// the dynamic loader relocates the driver and LLVM, and the driver starts its screen, some
// tens of milliseconds before the first frame. Started on a thread of its own before SDL's
// video, that work overlaps SDL's start, and the window finds the libraries loaded. Only
// where SDL would draw with GLX on an X server (DISPLAY set, SDL_VIDEODRIVER unset or x11);
// anywhere else, or when a library or the display is missing, it does nothing and the
// window loads the driver itself. It also readies Xlib for calls from several threads.
class GlDriverPreload {
public:
    GlDriverPreload();
    ~GlDriverPreload() { finish(); }
    GlDriverPreload(const GlDriverPreload&) = delete;
    GlDriverPreload& operator=(const GlDriverPreload&) = delete;

    // Waits for the thread and closes its own connection to the display; the driver stays
    // loaded while the window's connection uses it.
    void finish();

private:
    std::thread thread_;
    void* display_ = nullptr; // the thread's X connection, closed by finish()
    void* x11_ = nullptr;
    void* gl_ = nullptr;
};

} // namespace vorla::sdl
