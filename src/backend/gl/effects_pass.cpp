/*
 * Draws a frame's trails and bursts as one batch of triangles. Each draw rebuilds the vertex list
 * on the CPU, uploads it to a single streaming buffer and issues one call. Trail points come from
 * history_, which remember() fills, so that has to run before draw for a trail to show its latest
 * position.
 */
#include "backend/gl/effects_pass.h"

#include "backend/gl/shader_sources.h"

#include <glm/gtc/type_ptr.hpp>

namespace vorla::gl {

EffectsPass::EffectsPass(bool gles, const ProgramCache* programs)
    : program_(gles, shaders::effect_vertex, shaders::effect_fragment, programs) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const auto stride = GLsizei(sizeof(EffectVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(EffectVertex, uv)));
    // Unbound so that later attribute setup elsewhere cannot change this layout.
    glBindVertexArray(0);
}

EffectsPass::~EffectsPass() {
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
}

int EffectsPass::draw(const FrameContents& frame, double now, const CameraView& view) {
    vertices_.clear();
    // A trail with no recorded points is skipped.
    for (const engine::TrailEffect* trail : frame.trails)
        if (const auto* points = history_.points(*trail)) append_trail(vertices_, *trail, *points, now, view);
    for (const engine::BurstEffect* burst : frame.bursts) {
        append_landing_ring(vertices_, *burst, now);
        append_burst(vertices_, *burst, now, view);
    }
    // Leaves before any GL state is touched, and reports no draw call.
    if (vertices_.empty()) return 0;

    program_.use();
    glUniformMatrix4fv(program_.uniform("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view.view_projection));
    glEnable(GL_DEPTH_TEST);
    // Effects are tested against the meshes' depth but write none, so overlapping sparks and
    // ribbons do not cut each other out.
    glDepthMask(GL_FALSE);
    enable_alpha_blending();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const auto bytes = GLsizeiptr(vertices_.size() * sizeof(EffectVertex));
    // Grows to twice the need, so small increases fit later: 36,000 bytes reserve 72,000, and a
    // following 54,000 keeps that size.
    if (bytes > capacity_) capacity_ = bytes * 2;
    // Fresh storage each frame means the driver need not wait for a draw still reading the old
    // contents.
    glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    glBindVertexArray(0);
    // Depth writes go back on because glClear also obeys this mask.
    glDepthMask(GL_TRUE);
    return 1;
}

} // namespace vorla::gl
