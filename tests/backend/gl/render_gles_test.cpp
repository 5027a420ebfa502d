/*
 * Renders the track scene through OpenGL ES and holds it to the golden image the desktop test
 * uses.
 */
#include "support/gl_rig.h"
#include "support/golden.h"
#include "support/sample_scenes.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

// The same shader bodies under OpenGL ES 3.0 (phones, WebGL 2) draw the same frame.
TEST(RenderGles, SameFrameAsDesktopGl) {
    std::string error;
    auto rig = GlRig::open({540, 960}, error, true);
    ASSERT_TRUE(rig) << error;
    // Opening can succeed without yielding an ES context, so the window itself is asked.
    if (!rig->window->gles()) GTEST_SKIP() << "no OpenGL ES context here: " << rig->window->describe();
    engine::Scene scene;
    // Must stay in step with build_track_scene, as both frames share one golden.
    add_hud(scene, "dot.png");
    add_track_camera(scene);
    add_track(scene, 9);
    add_ball(scene, {0, 1.2f, 4});
    GoldenCheck check{VORLA_GOLDEN_DIR, VORLA_FRAMES_DIR};
    // The desktop test uses the same image name, so output goes to a separate folder.
    check.output_dir /= "gles";
    if (golden_update_requested()) GTEST_SKIP() << "goldens come from the desktop context";
    EXPECT_TRUE(check.matches("track_540x960", rig->draw(scene)));
}

} // namespace
} // namespace vorla::test
