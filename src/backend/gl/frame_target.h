#pragma once
#include "backend/gl/antialiasing.h"
#include "backend/gl/gl_program.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <string>

namespace vorla::gl {

// Where a frame is drawn before it reaches the framebuffer it is meant for. With Msaa the
// frame goes into multisampled buffers of our own and is resolved at the end; with Fxaa into
// a texture, smoothed by one full-screen pass; with None straight into the framebuffer.
// Buffers follow the drawable's size. Main thread, with the context current.
class FrameTarget {
public:
    FrameTarget(bool gles, AntiAliasing mode, const ProgramCache* programs = nullptr); // mode: not Auto
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    AntiAliasing mode() const { return mode_; }
    const std::string& error() const { return error_; }

    // Binds what this frame is drawn into; remembers the framebuffer bound now as the
    // destination.
    void begin(glm::ivec2 size);
    // The frame into the destination, left bound.
    // Returns the programs it used (the smoothing pass's), for the frame's counts.
    int finish();

private:
    bool resize(glm::ivec2 size);
    void release();

    AntiAliasing mode_;
    std::string error_;
    GlProgram fxaa_;
    GLint texel_ = -1;
    GLuint vao_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0, texture_ = 0;
    glm::ivec2 size_{0};
    GLint destination_ = 0;
    bool active_ = false;
};

} // namespace vorla::gl
