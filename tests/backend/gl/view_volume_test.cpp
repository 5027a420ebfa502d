// What the view cannot see is left out; everything it might see stays.
#include "backend/gl/view_volume.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace vorla::gl {
namespace {

// A camera at the origin looking down +z (the game's convention), 60 degrees tall, 9:16,
// so 6.5 units either side at 20 ahead,
// seeing from 0.3 to 400 units.
glm::mat4 track_view_projection() {
    // The NO form gives OpenGL's clip depth of -1 to 1, and LH matches the left-handed lookAt
    // below; mixing conventions would move the near plane or turn the view round.
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), 9.0f / 16, 0.3f, 400.0f);
    return projection * glm::lookAtLH(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
}

// Scale applies first, then the turn about the vertical axis, then the move, so a box is scaled
// along its own sides.
glm::mat4 placed(glm::vec3 at, float turn_degrees = 0, glm::vec3 scale = glm::vec3(1)) {
    glm::mat4 m = glm::translate(glm::mat4(1), at);
    m = glm::rotate(m, glm::radians(turn_degrees), glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

TEST(ViewVolume, LeavesOutOnlyBoxesWhollyOutside) {
    const ViewVolume volume = view_volume(track_view_projection());
    struct Case {
        const char* what;
        glm::mat4 model;
        glm::vec3 half_extent;
        bool seen;
    };
    // Half extents count from the box's centre. At x 9.5 the near edge is at 7.5, outside the 6.5
    // seen at 20 ahead, yet the box reaches z 23.5, where the view is about 7.6 wide each side.
    // The box at x 10 spans 9 to 11 unturned; turned by 90 degrees its long side reaches in to 4.
    // The flattened box has a model matrix with no inverse, but still has to be seen.
    const Case cases[] = {
        {"ahead", placed({0, 0, 20}), {2, 0.3f, 3.5f}, true},
        {"a row behind the camera", placed({0, 0, -12}), {2, 0.3f, 3.5f}, false},
        {"behind, but long enough to reach past the camera", placed({0, 0, -5}), {2, 0.3f, 6}, true},
        {"just behind the near plane", placed({0, 0, 0.1f}), {1, 1, 0.15f}, false},
        {"past the far plane", placed({0, 0, 420}), {2, 0.3f, 3.5f}, false},
        {"across the far plane", placed({0, 0, 398}), {2, 0.3f, 3.5f}, true},
        {"far out to the right", placed({40, 0, 20}), {2, 0.3f, 3.5f}, false},
        {"its edge across the right side", placed({9.5f, 0, 20}), {2, 0.3f, 3.5f}, true},
        {"above the top", placed({0, 30, 20}), {2, 0.3f, 3.5f}, false},
        {"centre outside, turned into view", placed({10, 0, 20}, 90), {1, 0.3f, 6}, true},
        {"the same box unturned stays out", placed({10, 0, 20}), {1, 0.3f, 6}, false},
        {"centre outside, scaled into view", placed({10, 0, 20}, 0, {4, 1, 1}), {1, 0.3f, 1}, true},
        {"squashed flat but inside", placed({0, 0, 20}, 0, {1, 0, 1}), {2, 0.3f, 3.5f}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(may_be_seen(volume, c.model, c.half_extent), c.seen) << c.what;
}

} // namespace
} // namespace vorla::gl
