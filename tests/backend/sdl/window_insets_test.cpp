// The part of a window outside the display's usable bounds (a task bar or dock under a
// full-screen window), in drawable pixels: what the interface keeps clear of on the desktop.
#include "backend/sdl/window.h"

#include <gtest/gtest.h>

namespace vorla::sdl {
namespace {

TEST(WindowInsets, ThePartOutsideTheUsableBoundsOnEachSide) {
    struct Case {
        const char* name;
        glm::ivec4 window, usable;
        glm::vec2 scale;
        gl::SafeInsets expected;
    };
    const Case cases[] = {
        {"inside the usable bounds: nothing", {100, 100, 540, 960}, {0, 0, 1920, 1080}, {1, 1}, {0, 0, 0, 0}},
        {"full screen over a bottom task bar", {0, 0, 1080, 2400}, {0, 0, 1080, 2352}, {1, 1}, {0, 0, 48, 0}},
        {"a dock on the left and a menu bar on top", {0, 0, 1440, 900}, {70, 25, 1370, 875}, {1, 1}, {25, 0, 0, 70}},
        {"high-DPI: in drawable pixels", {0, 0, 1440, 900}, {0, 25, 1440, 875}, {2, 2}, {50, 0, 0, 0}},
        {"on a second display, offset", {1920, 0, 1080, 1920}, {1920, 0, 1080, 1880}, {1, 1}, {0, 0, 40, 0}},
        {"partly off the display to the right", {1500, 0, 600, 800}, {0, 0, 1920, 1080}, {1, 1}, {0, 180, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gl::SafeInsets got = insets_outside(c.window, c.usable, c.scale);
        EXPECT_FLOAT_EQ(got.top, c.expected.top);
        EXPECT_FLOAT_EQ(got.right, c.expected.right);
        EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(got.left, c.expected.left);
    }
}

} // namespace
} // namespace vorla::sdl
