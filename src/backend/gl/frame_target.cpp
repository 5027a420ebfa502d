/*
 * Draws a frame into buffers of its own and carries it to the framebuffer that was bound when
 * begin() ran. begin() stores that binding, lets resize() rebuild the buffers if the size changed,
 * and sets active_; finish() acts only when active_ is set, then clears it. destination_ must be
 * known before resize(), which takes the multisampled colour format from it.
 */
#include "backend/gl/frame_target.h"

#include "backend/gl/capture_format.h"
#include "backend/gl/render_targets.h"
#include "backend/gl/shader_sources.h"

namespace vorla::gl {
namespace {

constexpr int msaa_samples = 4;

} // namespace

FrameTarget::FrameTarget(bool gles, AntiAliasing mode, const ProgramCache* programs) : mode_(mode) {
    if (mode_ == AntiAliasing::Auto) mode_ = AntiAliasing::None;
    if (mode_ != AntiAliasing::Fxaa) return;
    fxaa_ = GlProgram(gles, shaders::fxaa_vertex, shaders::fxaa_fragment, programs);
    if (!fxaa_.ok()) {
        error_ = "fxaa " + fxaa_.error();
        return;
    }
    fxaa_.use();
    // The sampler reads texture unit 0, where finish() binds the frame. The value stays with the
    // program, so setting it once is enough.
    glUniform1i(fxaa_.uniform("u_frame"), 0);
    texel_ = fxaa_.uniform("u_texel");
    // The pass makes its corners from gl_VertexID, but core GL still wants a bound array.
    glGenVertexArrays(1, &vao_);
}

FrameTarget::~FrameTarget() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

// GL skips zero names in the renderbuffer delete, so an unused color_ needs no test. Clearing the
// names and size makes the next resize() allocate again.
void FrameTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    const GLuint buffers[] = {color_, depth_};
    glDeleteRenderbuffers(2, buffers);
    if (texture_) glDeleteTextures(1, &texture_);
    fbo_ = color_ = depth_ = texture_ = 0;
    size_ = {0, 0};
}

bool FrameTarget::resize(glm::ivec2 size) {
    if (size == size_ && fbo_) return true;
    release();
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (mode_ == AntiAliasing::Msaa) {
        // GL ES resolves only into a buffer of the same format: take the destination's.
        const GLenum format = capture_format_of(GLuint(destination_)).internal;
        // The format lookup was given another framebuffer, so ours is bound again before anything
        // is attached.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        color_ = renderbuffer(format, size, msaa_samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    } else {
        texture_ = linear_texture(size);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    }
    // Colour and depth need the same sample count, or the framebuffer is incomplete.
    depth_ = renderbuffer(GL_DEPTH_COMPONENT24, size, mode_ == AntiAliasing::Msaa ? msaa_samples : 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    size_ = size;
    return true;
}

void FrameTarget::begin(glm::ivec2 size) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &destination_);
    active_ = false;
    if (mode_ == AntiAliasing::None || !error_.empty()) return;
    // Without buffers of our own (out of memory) the frame goes straight to its destination.
    active_ = resize(size);
    // Needed on both paths: resize() returns without binding when the size is unchanged, and after
    // a failure it has deleted the framebuffer that was bound.
    glBindFramebuffer(GL_FRAMEBUFFER, active_ ? fbo_ : GLuint(destination_));
}

int FrameTarget::finish() {
    if (!active_) return 0;
    active_ = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(destination_));
    if (mode_ == AntiAliasing::Msaa) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        // A multisampled resolve needs source and destination rectangles of equal size.
        glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        // These states stay off afterwards; whoever draws next enables what it needs.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, size_.x, size_.y);
        fxaa_.use();
        glUniform2f(texel_, 1.0f / float(size_.x), 1.0f / float(size_.y));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(destination_));
    return mode_ == AntiAliasing::Fxaa ? 1 : 0;
}

} // namespace vorla::gl
