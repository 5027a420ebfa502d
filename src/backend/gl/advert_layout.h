#pragma once
#include "engine/ui.h"

#include <glm/vec2.hpp>

namespace vorla::gl {

// Where the house advert's parts sit on the screen, in drawable pixels from the top left:
// the creative scaled to fit whole and centred (bars where the aspects differ), and the
// close control, a circle in the top right corner.
struct AdvertLayout {
    engine::Rect creative;
    engine::Vec2 close_centre{0};
    float close_radius = 0;

    static AdvertLayout of(glm::ivec2 drawable, glm::ivec2 creative_size);
    // The control's touch area, wider than what is drawn so a finger finds it.
    bool hits_close(engine::Vec2 point) const;
};

} // namespace vorla::gl
