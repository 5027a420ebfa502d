#pragma once
#include "backend/gl/camera_view.h"
#include "backend/gl/effect_geometry.h"
#include "backend/gl/frame_contents.h"
#include "backend/gl/gl_program.h"
#include "backend/gl/trail_history.h"

#include <vector>

namespace vorla::gl {

// Trails and bursts of a frame, all in one draw call, blended over the meshes and hidden
// by what stands in front of them.
class EffectsPass {
public:
    explicit EffectsPass(bool gles, const ProgramCache* programs = nullptr);
    ~EffectsPass();
    EffectsPass(const EffectsPass&) = delete;
    EffectsPass& operator=(const EffectsPass&) = delete;

    bool ok() const { return program_.ok(); }
    const std::string& error() const { return program_.error(); }

    // Records trail positions even when there is no camera to draw them with.
    void remember(const FrameContents& frame, double now) { history_.update(frame.trails, now, frame.interpolation); }
    // Returns the number of draw calls made.
    int draw(const FrameContents& frame, double now, const CameraView& view);
    const TrailHistory& history() const { return history_; }

private:
    GlProgram program_;
    TrailHistory history_;
    std::vector<EffectVertex> vertices_;
    GLuint vao_ = 0, buffer_ = 0;
    GLsizeiptr capacity_ = 0;
};

} // namespace vorla::gl
