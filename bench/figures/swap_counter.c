/* Preloaded into a program drawn in an X11 window: notes each presented frame, as
 * "<frame> <CLOCK_MONOTONIC ns> <process CPU ns>" lines in the file named by
 * FIGURES_SWAP_LOG, so the bench counts frames, times the first one and takes the CPU of
 * every thread of the process at frame boundaries, the same way for any program. SDL programs present through SDL_GL_SwapWindow (SDL looks up glXSwapBuffers
 * itself, past any preload); programs linked to libGL call glXSwapBuffers. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static atomic_long frames;
static atomic_int log_fd = -1;
static _Thread_local int inside_sdl_swap;

static int log_file(void) {
    int fd = atomic_load(&log_fd);
    if (fd >= 0) return fd;
    const char* path = getenv("FIGURES_SWAP_LOG");
    if (!path) return -1;
    fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int expected = -1;
    if (!atomic_compare_exchange_strong(&log_fd, &expected, fd)) {
        close(fd);
        fd = expected;
    }
    return fd;
}

static void note_frame(void) {
    const long n = atomic_fetch_add(&frames, 1) + 1;
    struct timespec now, cpu;
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const int fd = log_file();
    if (fd < 0) return;
    char line[96];
    const int len = snprintf(line, sizeof line, "%ld %lld %lld\n", n, (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
                             (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
    if (write(fd, line, (size_t)len) != len) { /* a lost line is a lost sample, nothing worse */ }
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    inside_sdl_swap = 1;
    real(window);
    inside_sdl_swap = 0;
    note_frame();
}

void glXSwapBuffers(void* display, unsigned long drawable) {
    static void (*real)(void*, unsigned long);
    if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(display, drawable);
    if (!inside_sdl_swap) note_frame();
}
