// Parts drawn on side contexts, on other threads, leave their code for the window's own
// context: counted in Mesa's shader cache, new and empty for each test. Each test is a
// process of its own, as the driver reads where its cache is when it loads.
#include "backend/gl/pipeline_warmup.h"
#include "support/gl_rig.h"
#include "support/sample_scenes.h"
#include "support/shader_cache.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

namespace vorla::gl {
namespace {

// A window whose driver compiles at first draw, over a new shader cache.
class NewShaderCache : public testing::Test {
protected:
    void SetUp() override {
        test::use_shader_cache(cache.path());
        window = test::open_offscreen_window({540, 960}, error, false, 0);
        ASSERT_TRUE(window) << error;
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!warmup_pays(name ? name : "", std::nullopt)) GTEST_SKIP() << name << " compiles its shaders when linking";
    }

    // Draws `part` with a warmer of its own on a new side context, on another thread; the
    // warmer's error, if any.
    std::string warm_on_side(WarmupPart part) {
        auto side = window->open_side_context(error);
        if (!side) return error;
        std::string result = "the side context was not made current";
        std::thread([&] {
            if (!side->make_current()) return;
            {
                PipelineWarmer warmer(AntiAliasing::Auto);
                result = warmer.error();
                if (warmer.ok()) warmer.draw(part, side->size());
            } // its GL objects go while its context is current
            side->release();
        }).join();
        return result;
    }

    std::size_t cached() const { return test::settled_files(cache.path()); }

    test::TempDir cache;
    std::string error;
    std::unique_ptr<sdl::Window> window;
};

class PipelineWarmupGl : public NewShaderCache, public testing::WithParamInterface<WarmupPart> {};

TEST_P(PipelineWarmupGl, LeavesTheWindowsContextNothingToCompile) {
    void* own_context = SDL_GL_GetCurrentContext();
    ASSERT_EQ(warm_on_side(GetParam()), "");
    EXPECT_EQ(SDL_GL_GetCurrentContext(), own_context) << "the window's context stays current on its thread";
    const std::size_t warmed = cached();
    ASSERT_GT(warmed, 0u) << "the driver keeps no cache here";

    Renderer renderer(test::GlRig::test_assets(), nullptr, AntiAliasing::Auto);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    engine::Scene scene;
    build_warmup_scene(scene, GetParam());
    renderer.draw(scene, window->drawable_size());
    glFinish();
    EXPECT_EQ(cached(), warmed) << "the window's context compiled what the side one had";

    // Another part, not drawn on the side, is compiled here, and the count sees it.
    engine::Scene other;
    build_warmup_scene(other, GetParam() == WarmupPart::Effects ? WarmupPart::OpaqueMeshes : WarmupPart::Effects);
    renderer.draw(other, window->drawable_size());
    glFinish();
    EXPECT_GT(cached(), warmed);
}

std::string part_name(const testing::TestParamInfo<WarmupPart>& info) {
    static const char* const names[] = {"OpaqueMeshes", "SeeThroughMeshes", "ScreenWidgets", "WorldWidgets", "Effects"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachPart, PipelineWarmupGl, testing::ValuesIn(all_warmup_parts), part_name);

// The parts a menu-like frame needs, each on a side context of its own, leave that whole
// frame (text and sprites included) nothing to compile.
TEST_F(NewShaderCache, LeavesTheMenusFirstFrameNothingToCompile) {
    engine::Scene scene;
    test::add_track_camera(scene);
    test::add_track(scene, 8);
    test::add_ball(scene, {0, 1.2f, 0});
    test::add_hud(scene, "dot");
    for (WarmupPart part : warmup_parts_of(scene)) ASSERT_EQ(warm_on_side(part), "");
    const std::size_t warmed = cached();

    Renderer renderer(test::GlRig::test_assets(), nullptr, AntiAliasing::Auto);
    renderer.draw(scene, window->drawable_size());
    glFinish();
    EXPECT_EQ(cached(), warmed);
}

} // namespace
} // namespace vorla::gl
