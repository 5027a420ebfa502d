#pragma once
#include <epoxy/gl.h>

namespace vorla::gl {

// The unit square (0,0)..(1,1) as a triangle strip in attribute 0: what every flat quad the
// renderer draws (widgets, the advert) is stretched from. Needs a current context.
class UnitQuad {
public:
    UnitQuad();
    ~UnitQuad();
    UnitQuad(const UnitQuad&) = delete;
    UnitQuad& operator=(const UnitQuad&) = delete;

    void bind() const { glBindVertexArray(vao_); }

private:
    GLuint vao_ = 0;
    GLuint corners_ = 0;
};

} // namespace vorla::gl
