#pragma once
// The storage the offscreen targets draw into, made one way for all of them.
#include <epoxy/gl.h>
#include <glm/vec2.hpp>

namespace vorla::gl {

// A renderbuffer of the format and size; samples 0 is a plain single-sampled one.
GLuint renderbuffer(GLenum format, glm::ivec2 size, int samples = 0);

// An RGBA8 texture sampled linearly and clamped at its edges: a pass reads it between pixels.
GLuint linear_texture(glm::ivec2 size);

} // namespace vorla::gl
