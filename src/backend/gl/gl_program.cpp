/*
 * Turns two shader bodies into a linked GL program and owns its id until it is destroyed or moved
 * from. The constructor puts the version prefix before both bodies, asks the cache first, and
 * otherwise compiles, links and hands the result to the cache. When a stage fails, id_ stays 0 and
 * error_ names the stage along with GL's log.
 */
#include "backend/gl/gl_program.h"

#include "backend/gl/program_cache.h"

#include <utility>
#include <vector>

namespace vorla::gl {
namespace {

std::string info_log(GLuint object, bool is_program) {
    GLint length = 0;
    is_program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
               : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing null. At least one zeroed char is kept, so an empty log gives
    // an empty string.
    std::vector<char> text(std::size_t(length > 1 ? length : 1), '\0');
    is_program ? glGetProgramInfoLog(object, length, nullptr, text.data())
               : glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint compile(GLenum stage, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (done) return shader;
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + info_log(shader, false);
    glDeleteShader(shader);
    return 0;
}

} // namespace

std::string shader_prefix(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

GlProgram::GlProgram(bool gles, std::string_view vertex_body, std::string_view fragment_body,
                     const ProgramCache* cache) {
    const std::string prefix = shader_prefix(gles);
    const std::string vertex = prefix + std::string(vertex_body), fragment = prefix + std::string(fragment_body);
    id_ = cache ? cache->load(vertex, fragment) : 0;
    from_cache_ = id_ != 0;
    if (from_cache_) return;
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error_);
    // Skipped when the vertex shader failed, so error_ keeps that shader's message.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, error_) : 0;
    if (!fs) {
        // vs may be 0 here, which GL ignores.
        glDeleteShader(vs);
        return;
    }
    GLuint program = glCreateProgram();
    const bool keep = cache && cache->enabled();
    // Comes before the link, since GL applies the hint for retrievable binaries only when linking.
    if (keep) cache->prepare(program);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error_ = "link: " + info_log(program, true);
        glDeleteProgram(program);
        return;
    }
    id_ = program;
    if (keep) cache->store(vertex, fragment, program);
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

// The source is left with id 0, so its destructor deletes nothing.
GlProgram::GlProgram(GlProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), error_(std::move(other.error_)),
      from_cache_(std::exchange(other.from_cache_, false)) {}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
    // Without this test a self-move would delete the program it is about to keep.
    if (this != &other) {
        if (id_) glDeleteProgram(id_);
        id_ = std::exchange(other.id_, 0);
        error_ = std::move(other.error_);
        from_cache_ = std::exchange(other.from_cache_, false);
    }
    return *this;
}

} // namespace vorla::gl
