// Which parts of a frame the start warms up, and when a warm-up is worth its threads.
#include "backend/gl/pipeline_warmup.h"
#include "support/sample_scenes.h"

#include <gtest/gtest.h>

namespace vorla::gl {
namespace {

using Parts = std::vector<WarmupPart>;

TEST(PipelineWarmup, PaysForDriversThatCompileAtFirstDrawWithTheirCacheOn) {
    struct Case {
        const char* renderer;
        std::optional<std::string> cache_disabled;
        bool pays;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt, true},
        {"softpipe", std::nullopt, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "false", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "1", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "true", false},
        {"Mali-G78", std::nullopt, false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(warmup_pays(c.renderer, c.cache_disabled), c.pays)
            << c.renderer << " with the cache disabled: " << c.cache_disabled.value_or("(unset)");
}

TEST(PipelineWarmup, EachPartsSceneNeedsExactlyThatPart) {
    for (WarmupPart part : all_warmup_parts) {
        engine::Scene scene;
        build_warmup_scene(scene, part);
        EXPECT_EQ(warmup_parts_of(scene), Parts{part}) << "part " << int(part);
    }
}

TEST(PipelineWarmup, FindsTheMenusPartsInTheOrderTheyAreDrawn) {
    engine::Scene scene;
    test::add_track_camera(scene);
    test::add_track(scene, 6); // tiles, some with world-space meters
    test::add_hud(scene);      // a full-screen backdrop under the 3D view, text and panels over it
    EXPECT_EQ(warmup_parts_of(scene),
              (Parts{WarmupPart::ScreenWidgets, WarmupPart::OpaqueMeshes, WarmupPart::WorldWidgets}));
}

TEST(PipelineWarmup, LeavesOutWhatAFirstFrameCannotDraw) {
    engine::Scene no_camera;
    test::add_track(no_camera, 2);
    test::add_hud(no_camera);
    EXPECT_EQ(warmup_parts_of(no_camera), Parts{WarmupPart::ScreenWidgets});

    // A trail is drawn from earlier frames' points; a burst is drawn at once.
    engine::Scene trail;
    test::add_track_camera(trail);
    test::add_ball(trail, {0, 1, 0}).add<engine::TrailEffect>();
    EXPECT_EQ(warmup_parts_of(trail), Parts{WarmupPart::OpaqueMeshes});
    trail.create("burst").add<engine::BurstEffect>();
    EXPECT_EQ(warmup_parts_of(trail), (Parts{WarmupPart::OpaqueMeshes, WarmupPart::Effects}));
}

} // namespace
} // namespace vorla::gl
