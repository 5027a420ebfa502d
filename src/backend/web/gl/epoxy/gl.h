#pragma once
// The page's one GL is WebGL 2, which is OpenGL ES 3.0: the renderer's GL calls and its
// loader queries, answered for that context without a loader.
#include <GLES3/gl3.h>

#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402 // desktop only; never chosen on ES
#endif

inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
