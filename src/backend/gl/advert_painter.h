#pragma once
#include "backend/gl/advert_layout.h"
#include "backend/gl/gl_program.h"
#include "backend/gl/texture.h"
#include "backend/gl/unit_quad.h"
#include "platform/adverts/advert_sdk.h"

#include <memory>
#include <string>

namespace vorla::gl {

// Draws the house advert over whatever is in the framebuffer: black, the creative in its
// place, and the close control ("×" in a circle) when asked. Needs the GL context it was
// made with for its lifetime.
class AdvertPainter {
public:
    explicit AdvertPainter(bool gles);
    ~AdvertPainter();
    AdvertPainter(const AdvertPainter&) = delete;
    AdvertPainter& operator=(const AdvertPainter&) = delete;

    bool ok() const { return program_.ok(); }
    const std::string& error() const { return program_.error(); }

    // A creative whose pixels do not match its size draws as black.
    void draw(glm::ivec2 drawable, const std::shared_ptr<const platform::AdvertCreative>& creative, bool close_control);
    // Lets go of the creative's texture.
    void forget();

private:
    void upload(const std::shared_ptr<const platform::AdvertCreative>& creative);
    void quad(const engine::Rect& rect, int mode);

    GlProgram program_;
    GLint u_rect_ = -1, u_drawable_ = -1, u_mode_ = -1, u_texture_ = -1, u_uv_scale_ = -1;
    UnitQuad quad_;
    Texture texture_;
    std::shared_ptr<const platform::AdvertCreative> uploaded_;
};

} // namespace vorla::gl
