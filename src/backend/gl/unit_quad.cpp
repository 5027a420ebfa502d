/*
 * Uploads the four corners once into a static buffer and records their layout in the vertex array,
 * so a later bind() of that array restores all the vertex state.
 */
#include "backend/gl/unit_quad.h"

namespace vorla::gl {

UnitQuad::UnitQuad() {
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &corners_);
    glBindBuffer(GL_ARRAY_BUFFER, corners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

UnitQuad::~UnitQuad() {
    glDeleteBuffers(1, &corners_);
    glDeleteVertexArrays(1, &vao_);
}

} // namespace vorla::gl
