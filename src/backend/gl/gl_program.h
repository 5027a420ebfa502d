#pragma once
#include <epoxy/gl.h>

#include <string>
#include <string_view>

namespace vorla::gl {

class ProgramCache;

// Shaders are written once; the version line in front is picked for the context, so the
// same bodies run on desktop OpenGL 3.3 core and on OpenGL ES 3.0 (phones, WebGL 2).
std::string shader_prefix(bool gles);

// A linked GL program; empty (id 0) with `error()` set when compiling or linking failed.
// With a cache it links from the binary kept there when it can, and keeps its own binary
// when it had to compile.
class GlProgram {
public:
    GlProgram() = default;
    GlProgram(bool gles, std::string_view vertex_body, std::string_view fragment_body,
              const ProgramCache* cache = nullptr);
    ~GlProgram();
    GlProgram(GlProgram&& other) noexcept;
    GlProgram& operator=(GlProgram&& other) noexcept;

    bool ok() const { return id_ != 0; }
    const std::string& error() const { return error_; }
    GLuint id() const { return id_; }
    bool from_cache() const { return from_cache_; }
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
    std::string error_;
    bool from_cache_ = false;
};

// Blends colour over what is drawn and leaves the framebuffer's alpha as it is, so captured
// frames stay opaque.
inline void enable_alpha_blending() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
}

} // namespace vorla::gl
