#pragma once
#include "backend/gl/gl_program.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <string>

namespace vorla::gl {

// The 3D view at a share of the screen's resolution: drawn into a smaller buffer of its own,
// then stretched over the whole frame with a linear filter, so the screen widgets drawn after
// it keep every pixel (text stays sharp while the scene costs fewer pixels). At scale 1 it
// does nothing. Main thread, with the context current.
class ScaledView {
public:
    explicit ScaledView(bool gles, const ProgramCache* programs = nullptr);
    ~ScaledView();
    ScaledView(const ScaledView&) = delete;
    ScaledView& operator=(const ScaledView&) = delete;

    // Why the view stays at full size: its program did not build (set on first use).
    const std::string& error() const { return error_; }

    // The size the view is drawn at: `size` itself at scale 1 (or when no buffer could be
    // made), else the smaller buffer, bound and cleared. Remembers the framebuffer bound now.
    glm::ivec2 begin(glm::ivec2 size, double scale, glm::vec3 clear);
    // The smaller buffer stretched over the remembered framebuffer, left bound, with its
    // viewport the whole of `size` again.
    void finish();

    static constexpr double smallest = 0.25;

private:
    bool prepare();
    bool resize(glm::ivec2 size);
    void release();

    bool gles_;
    const ProgramCache* programs_;
    std::string error_;
    GlProgram copy_;
    GLuint vao_ = 0, fbo_ = 0, texture_ = 0, depth_ = 0;
    glm::ivec2 size_{0}, full_{0};
    GLint destination_ = 0;
    bool active_ = false;
};

} // namespace vorla::gl
