// Opaque plain screen rectangles are cleared rather than shaded: the same pixels either way.
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "support/gl_rig.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

TEST(PlainRectangles, ClearedOnesCoverThePixelsAShadedOneWould) {
    std::string error;
    auto rig = GlRig::open({540, 960}, error);
    ASSERT_TRUE(rig) << error;
    // Odd sizes and offsets on the 1080 x 1920 canvas land on half pixels of 540 x 960.
    struct Box {
        engine::Vec2 offset, size;
    };
    const Box boxes[] = {
        {{0, 0}, {101, 57}}, {{-333, 411}, {77, 203}}, {{250, -601}, {3, 9}}, {{-539, -959}, {41, 41}}};
    // Drawn with alpha just under one, a rectangle goes through the shader; at one, a clear.
    auto frame = [&](float alpha) {
        engine::Scene scene;
        for (const Box& b : boxes) {
            auto& image = scene.create("box").add<engine::Image>();
            image.offset = b.offset;
            image.size = b.size;
            image.color = {0.9f, 0.3f, 0.1f, alpha};
        }
        return rig->draw(scene);
    };
    const gl::RgbaImage cleared = frame(1.0f), shaded = frame(0.99999f);
    ASSERT_EQ(cleared.size, shaded.size);
    int covered = 0, mismatched = 0;
    for (int y = 0; y < cleared.size.y; ++y)
        for (int x = 0; x < cleared.size.x; ++x) {
            const bool a = pixel_at(cleared, x, y).near({0.9f, 0.3f, 0.1f, 1}, 2);
            const bool b = pixel_at(shaded, x, y).near({0.9f, 0.3f, 0.1f, 1}, 2);
            covered += a;
            mismatched += a != b;
            if (a != b && mismatched < 12) {
                ADD_FAILURE() << x << "," << y << " cleared " << a << " shaded " << b;
            }
            if (a) {
                EXPECT_EQ(pixel_at(cleared, x, y).a, 255);
            }
        }
    EXPECT_GT(covered, 51 * 29) << "the rectangles are there";
    EXPECT_EQ(mismatched, 0);
}

} // namespace
} // namespace vorla::test
