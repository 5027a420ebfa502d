// The background drifts one step towards its target colour per landing.
#include "game/ui/uimanager.h"

#include <glm/glm.hpp>

namespace vorla::game {

void uimanager::changebackgroundcolor() {
    if (groundcolors.empty()) return;
    const engine::Color& target = groundcolors[colorid];
    glm::vec3 c(currentcolor.r, currentcolor.g, currentcolor.b);
    const glm::vec3 t(target.r, target.g, target.b);
    const float distance = glm::length(t - c);
    // The speed is a length in RGB space: at distance 0.5 and speed 0.1 the colour covers a fifth
    // of the way. A gap no longer than one step snaps to the target, which prevents overshoot.
    if (distance <= colorchangespeed || distance == 0) c = t;
    else c += (t - c) * colorchangespeed / distance;
    currentcolor = {c.r, c.g, c.b, 1};
    for (std::size_t i = 0; i < backgrounds.size() && i < 4; ++i) backgrounds[i]->color = currentcolor;

    const glm::vec4 d = glm::vec4(target.r, target.g, target.b, target.a) - glm::vec4(c, 1);
    // Alpha counts too, with the current one taken as 1.
    if (glm::dot(d, d) < 1e-10f) colorid = (colorid + 1) % static_cast<int>(groundcolors.size());
}

} // namespace vorla::game
