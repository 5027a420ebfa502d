// The start's warm-up threads with the real driver: what is queued is drawn before wait()
// returns, the rest is left for later, and going away with parts still queued is prompt.
#include "backend/sdl/pipeline_warmup_threads.h"
#include "support/gl_rig.h"
#include "support/recording_log.h"
#include "support/shader_cache.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vorla::sdl {
namespace {

using gl::WarmupPart;
using Parts = std::vector<WarmupPart>;

// The cache folder is declared first, so it is destroyed last and outlives the window whose driver
// writes to it.
struct WarmupRig {
    test::TempDir cache;
    std::unique_ptr<Window> window;
    test::RecordingLog log;
    std::string error;

    WarmupRig() {
        // The driver must be pointed at the empty cache before the window and its context are
        // made.
        test::use_shader_cache(cache.path());
        window = test::open_offscreen_window({540, 960}, error, false, 0);
    }
};

TEST(PipelineWarmupThreads, DrawsWhatIsQueuedBeforeTheWindowsFirstDraw) {
    WarmupRig rig;
    ASSERT_TRUE(rig.window) << rig.error;
    PipelineWarmupThreads warmup(*rig.window, gl::AntiAliasing::Auto, rig.log);
    // Without warm-up threads there is nothing to measure, so the test is skipped, not failed.
    if (!warmup.started()) GTEST_SKIP() << "the driver compiles its shaders when linking";
    const Parts first_frame{WarmupPart::ScreenWidgets, WarmupPart::OpaqueMeshes, WarmupPart::WorldWidgets};
    warmup.draw(first_frame);
    warmup.draw({WarmupPart::OpaqueMeshes}); // queued once only
    // Only the parts never queued are left, and asking twice for OpaqueMeshes changes nothing.
    EXPECT_EQ(warmup.parts_left(), (Parts{WarmupPart::SeeThroughMeshes, WarmupPart::Effects}));
    warmup.wait();
    // The files in the shader cache are the measure. Drawing the same parts again below must add
    // none, or some pipeline had not been built during the warm-up.
    const std::size_t warmed = test::settled_files(rig.cache.path());

    gl::Renderer renderer(test::GlRig::test_assets(), nullptr, gl::AntiAliasing::Auto);
    for (WarmupPart part : first_frame) {
        engine::Scene scene;
        gl::build_warmup_scene(scene, part);
        renderer.draw(scene, rig.window->drawable_size());
    }
    // Lets the driver finish its work before the files are counted again.
    glFinish();
    EXPECT_EQ(test::settled_files(rig.cache.path()), warmed)
        << "a queued part was not drawn by the time wait() returned";
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_EQ(rig.log.count("warm-up"), 0u) << rig.log.lines.front();
}

TEST(PipelineWarmupThreads, GoesAwayPromptlyWithPartsStillQueued) {
    WarmupRig rig;
    ASSERT_TRUE(rig.window) << rig.error;
    // Remembered to show that making and destroying the threads leaves the window's own context
    // current on this thread.
    void* own_context = SDL_GL_GetCurrentContext();
    {
        PipelineWarmupThreads warmup(*rig.window, gl::AntiAliasing::Auto, rig.log);
        // The scope ends without wait(), so the destructor meets a queue holding every part.
        warmup.draw(Parts(gl::all_warmup_parts.begin(), gl::all_warmup_parts.end()));
    } // at most the parts being drawn are finished
    EXPECT_EQ(SDL_GL_GetCurrentContext(), own_context);
    // A renderer built afterwards on the same context shows that it is still usable.
    gl::Renderer renderer(test::GlRig::test_assets(), nullptr, gl::AntiAliasing::Auto);
    EXPECT_TRUE(renderer.ok()) << renderer.error();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
} // namespace vorla::sdl
