/*
 * Asks GL for the component sizes of a framebuffer's colour buffer and picks the matching texture
 * format, with RGBA8 for sizes it does not list.
 */
#include "backend/gl/capture_format.h"

namespace vorla::gl {
namespace {

GLint component_size(GLenum attachment, GLenum component) {
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, component, &bits);
    return bits;
}

} // namespace

CaptureFormat capture_format_of(GLuint framebuffer) {
    // The size queries read whatever is bound for reading, so this comes first; the binding is
    // left in place afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The window's colour buffer is named differently by desktop GL and GL ES.
    const GLenum attachment = framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : epoxy_is_desktop_gl() ? GL_BACK_LEFT : GL_BACK;
    const GLint red = component_size(attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
    const GLint green = component_size(attachment, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
    const GLint alpha = component_size(attachment, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    // Zero alpha bits tell RGB from RGBA: sizes 8/8/8/0 give GL_RGB8, while 8/8/8/8 falls through
    // to the default.
    if (red == 5 && green == 6 && alpha == 0) return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    if (red == 10 && alpha == 2) return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4};
    if (red == 8 && alpha == 0) return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 4};
    return {};
}

} // namespace vorla::gl
