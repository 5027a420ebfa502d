// A part drawn on a side context, on another thread, leaves its code for the window's own
// context: counted in Mesa's shader cache, new and empty for each part. Each part is a test
// of its own, and so a process of its own, as the driver reads where its cache is when it
// loads.
#include "backend/gl/pipeline_warmup.h"
#include "support/gl_rig.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vorla::gl {
namespace {

std::size_t files_in(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The driver writes its cache on a thread of its own: the count once it stops changing.
std::size_t settled_files(const std::filesystem::path& folder) {
    std::size_t count = files_in(folder);
    for (int quiet = 0, tries = 0; quiet < 5 && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const std::size_t now = files_in(folder);
        quiet = now == count ? quiet + 1 : 0;
        count = now;
    }
    return count;
}

class PipelineWarmupGl : public testing::TestWithParam<WarmupPart> {};

TEST_P(PipelineWarmupGl, LeavesTheWindowsContextNothingToCompile) {
    const test::TempDir cache;
    setenv("MESA_SHADER_CACHE_DIR", cache.path().c_str(), 1);
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    std::string error;
    auto window = test::open_offscreen_window({540, 960}, error, false, 0);
    ASSERT_TRUE(window) << error;
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!warmup_pays(name ? name : "", std::nullopt)) GTEST_SKIP() << name << " compiles its shaders when linking";

    void* own_context = SDL_GL_GetCurrentContext();
    auto side = window->open_side_context(error);
    ASSERT_TRUE(side) << error;
    EXPECT_EQ(SDL_GL_GetCurrentContext(), own_context) << "the window's context stays current on its thread";
    std::string warm_error = "the side context was not made current";
    std::thread([&] {
        if (!side->make_current()) return;
        {
            PipelineWarmer warmer(AntiAliasing::Auto);
            warm_error = warmer.error();
            if (warmer.ok()) warmer.draw(GetParam(), side->size());
        } // its GL objects go while its context is current
        side->release();
    }).join();
    ASSERT_EQ(warm_error, "");
    const std::size_t warmed = settled_files(cache.path());
    ASSERT_GT(warmed, 0u) << "the driver keeps no cache here";

    Renderer renderer(test::GlRig::test_assets(), nullptr, AntiAliasing::Auto);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    engine::Scene scene;
    build_warmup_scene(scene, GetParam());
    renderer.draw(scene, window->drawable_size());
    glFinish();
    EXPECT_EQ(settled_files(cache.path()), warmed) << "the window's context compiled what the side one had";

    // Another part, not drawn on the side, is compiled here, and the count sees it.
    engine::Scene other;
    build_warmup_scene(other, GetParam() == WarmupPart::Effects ? WarmupPart::OpaqueMeshes : WarmupPart::Effects);
    renderer.draw(other, window->drawable_size());
    glFinish();
    EXPECT_GT(settled_files(cache.path()), warmed);
}

std::string part_name(const testing::TestParamInfo<WarmupPart>& info) {
    static const char* const names[] = {"OpaqueMeshes", "SeeThroughMeshes", "ScreenWidgets", "WorldWidgets", "Effects"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachPart, PipelineWarmupGl, testing::ValuesIn(all_warmup_parts), part_name);

} // namespace
} // namespace vorla::gl
