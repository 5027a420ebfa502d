/*
 * Works out from the screen and creative sizes where the advert and its close control go, and
 * tests touches against that control.
 */
#include "backend/gl/advert_layout.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace vorla::gl {
namespace {

// Of the screen's shorter side.
constexpr float close_radius_share = 0.045f;
constexpr float close_margin_share = 0.03f;
// Takes over when the shorter side is under about 311 pixels.
constexpr float min_close_radius = 14.0f;
constexpr float touch_reach = 1.6f;

engine::Rect letterbox(engine::Vec2 drawable, engine::Vec2 creative) {
    // A creative without a size would divide by zero, so it gets an empty rectangle.
    if (creative.x <= 0 || creative.y <= 0) return {};
    const float scale = std::min(drawable.x / creative.x, drawable.y / creative.y);
    const engine::Vec2 size = creative * scale;
    return {(drawable - size) * 0.5f, size};
}

} // namespace

AdvertLayout AdvertLayout::of(glm::ivec2 drawable, glm::ivec2 creative_size) {
    const engine::Vec2 screen(drawable);
    const float shorter = std::min(screen.x, screen.y);
    AdvertLayout layout;
    layout.creative = letterbox(screen, engine::Vec2(creative_size));
    layout.close_radius = std::max(shorter * close_radius_share, min_close_radius);
    // Keeps the whole circle on screen: at 1080 x 1920 the radius is 48.6 and the inset 81, so the
    // centre is (999, 81).
    const float inset = shorter * close_margin_share + layout.close_radius;
    layout.close_centre = {screen.x - inset, inset};
    return layout;
}

bool AdvertLayout::hits_close(engine::Vec2 point) const {
    return glm::distance(point, close_centre) <= close_radius * touch_reach;
}

} // namespace vorla::gl
