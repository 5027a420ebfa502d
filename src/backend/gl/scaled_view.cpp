#include "backend/gl/scaled_view.h"

#include "backend/gl/render_targets.h"
#include "backend/gl/shader_sources.h"

#include <algorithm>
#include <cmath>

namespace vorla::gl {
namespace {

// Opaque, as every frame the game shows: a captured or composited frame must not let the
// page behind shine through.
constexpr std::string_view copy_fragment = R"(
in vec2 v_uv;
uniform sampler2D u_frame;
out vec4 frag_color;

void main() {
    frag_color = vec4(texture(u_frame, v_uv).rgb, 1.0);
}
)";

} // namespace

ScaledView::ScaledView(bool gles, const ProgramCache* programs) : gles_(gles), programs_(programs) {}

// The copy's program on the first frame drawn at a share: a game that never needs one
// compiles nothing more at start.
bool ScaledView::prepare() {
    if (copy_.ok()) return true;
    if (!error_.empty()) return false;
    copy_ = GlProgram(gles_, shaders::fxaa_vertex, copy_fragment, programs_);
    if (!copy_.ok()) {
        error_ = "scaled view " + copy_.error();
        return false;
    }
    copy_.use();
    glUniform1i(copy_.uniform("u_frame"), 0);
    glUseProgram(0);
    glGenVertexArrays(1, &vao_); // the corners come from gl_VertexID; core GL wants a bound array
    return true;
}

ScaledView::~ScaledView() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void ScaledView::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = texture_ = depth_ = 0;
    size_ = {0, 0};
}

bool ScaledView::resize(glm::ivec2 size) {
    if (size == size_ && fbo_) return true;
    release();
    texture_ = linear_texture(size);
    depth_ = renderbuffer(GL_DEPTH_COMPONENT24, size);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    size_ = size;
    return true;
}

glm::ivec2 ScaledView::begin(glm::ivec2 size, double scale, glm::vec3 clear) {
    active_ = false;
    full_ = size;
    if (!(scale < 1) || !prepare()) return size;
    scale = std::max(scale, smallest);
    const glm::ivec2 small{std::max(1, int(std::lround(size.x * scale))),
                           std::max(1, int(std::lround(size.y * scale)))};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &destination_);
    // Without a buffer (out of memory) the view is drawn at full size.
    if (!resize(small)) {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(destination_));
        return size;
    }
    active_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, small.x, small.y);
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return small;
}

void ScaledView::finish() {
    if (!active_) return;
    active_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(destination_));
    glViewport(0, 0, full_.x, full_.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    copy_.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace vorla::gl
