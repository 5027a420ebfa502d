#include "backend/sdl/gl_driver_preload.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vorla::sdl {
namespace {

bool on_x11() {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!display || !*display) return false;
    return !driver || !*driver || std::string_view(driver) == "x11";
}

template <typename Function>
Function symbol(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace

GlDriverPreload::GlDriverPreload() {
    if (!on_x11()) return;
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11_) return;
    // Xlib is used from several threads from now on (this one, the side contexts' GLX
    // calls), which it must be told before its first call; libX11 1.8 and later do it
    // themselves, and a second call changes nothing.
    if (auto init_threads = symbol<int (*)()>(x11_, "XInitThreads"); !init_threads || !init_threads()) return;
    try {
        thread_ = std::thread([this] {
            // The library SDL opens for GLX; asking the display for its GLX extensions loads
            // the driver that serves it.
            gl_ = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
            if (!gl_) return;
            auto open_display = symbol<void* (*)(const char*)>(x11_, "XOpenDisplay");
            auto default_screen = symbol<int (*)(void*)>(x11_, "XDefaultScreen");
            auto extensions = symbol<const char* (*)(void*, int)>(gl_, "glXQueryExtensionsString");
            if (!open_display || !default_screen || !extensions) return;
            display_ = open_display(nullptr);
            if (display_) extensions(display_, default_screen(display_));
        });
    } catch (const std::system_error&) {
        // No thread: the window loads the driver when it opens.
    }
}

void GlDriverPreload::finish() {
    if (thread_.joinable()) thread_.join();
    if (display_) {
        if (auto close_display = symbol<int (*)(void*)>(x11_, "XCloseDisplay")) close_display(display_);
        display_ = nullptr;
    }
    if (gl_) dlclose(gl_);
    if (x11_) dlclose(x11_);
    gl_ = x11_ = nullptr;
}

} // namespace vorla::sdl
