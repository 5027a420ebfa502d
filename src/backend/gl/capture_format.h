#pragma once
#include <epoxy/gl.h>

#include <cstddef>

namespace vorla::gl {

// The texture format a capture of a framebuffer is made in. OpenGL ES resolves a
// multisampled framebuffer only into one of the identical format, so the capture takes the
// format of the source's colour buffer (an RGB window stays RGB; alpha reads back as opaque).
struct CaptureFormat {
    GLenum internal = GL_RGBA8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    // What the GPU keeps per pixel (RGB8 is padded to four bytes).
    std::size_t bytes_per_pixel = 4;
};

// The colour format of `framebuffer` (0: the window's). Binds it for reading.
CaptureFormat capture_format_of(GLuint framebuffer);

} // namespace vorla::gl
