// Smoothing edges in the renderer's own buffers: multisampled buffers give the look of a
// multisampled window, and the one-pass smoothing changes edges only.
#include "backend/gl/antialiasing.h"
#include "support/gl_rig.h"
#include "support/sample_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::test {
namespace {

using gl::AntiAliasing;

// Checks how a smoothing mode is chosen from the wanted mode and the renderer's name, then draws
// one scene in different modes and compares the pixels. The choice is tested without a GL context;
// the drawing tests share a fixture that opens a rig and fills a scene. Each drawing uses a new
// renderer and a target without samples, so any smoothing comes from the renderer itself.
TEST(AntiAliasingChoice, AutoFollowsTheRendererAndAChoiceStands) {
    struct Case {
        AntiAliasing wanted;
        const char* renderer;
        AntiAliasing chosen;
    };
    const Case cases[] = {
        {AntiAliasing::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", AntiAliasing::None},
        {AntiAliasing::Auto, "softpipe", AntiAliasing::None},
        {AntiAliasing::Auto, "Google SwiftShader", AntiAliasing::None},
        {AntiAliasing::Auto, "Mali-G78", AntiAliasing::Msaa},
        {AntiAliasing::Auto, "", AntiAliasing::Msaa},
        {AntiAliasing::Msaa, "llvmpipe (LLVM 15.0.6, 256 bits)", AntiAliasing::Msaa},
        {AntiAliasing::Fxaa, "llvmpipe", AntiAliasing::Fxaa},
        {AntiAliasing::None, "Adreno (TM) 740", AntiAliasing::None},
    };
    for (const Case& c : cases) EXPECT_EQ(gl::choose_antialiasing(c.wanted, c.renderer), c.chosen) << c.renderer;
    // Names and parsing must stay inverse: a mode added to one side alone would not survive the
    // round trip.
    for (AntiAliasing mode : {AntiAliasing::Auto, AntiAliasing::Msaa, AntiAliasing::Fxaa, AntiAliasing::None})
        EXPECT_EQ(gl::parse_antialiasing(gl::antialiasing_name(mode)), mode);
    // Parsing is case-sensitive; a failed parse gives an empty result, not a default mode.
    EXPECT_FALSE(gl::parse_antialiasing("MSAA"));
    EXPECT_FALSE(gl::parse_antialiasing(""));
}

class RendererSmoothing : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use rig
        // without checking it.
        rig = GlRig::open({540, 960}, error);
        ASSERT_TRUE(rig) << error;
        add_hud(scene, "dot.png");
        add_track_camera(scene);
        add_track(scene, 9);
        add_ball(scene, {0, 1.2f, 4});
    }
    // The scene drawn by a renderer of `mode` into a framebuffer without multisampling.
    gl::RgbaImage draw(AntiAliasing mode) {
        gl::Renderer renderer(GlRig::test_assets(), &rig->log, mode);
        // These are EXPECTs because ASSERT macros return without a value and so can't be used in a
        // function that returns an image.
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        EXPECT_EQ(renderer.antialiasing(), mode);
        // Zero samples matter here: a multisampled target would smooth the None frame too and hide
        // the difference between modes.
        RenderTarget target({540, 960}, 0);
        target.bind();
        renderer.draw(scene, {540, 960});
        return target.read();
    }

    std::unique_ptr<GlRig> rig;
    engine::Scene scene;
};

// The reference resolves a 4x multisampled framebuffer by a blit too (the golden frames
// read the window, whose driver resolve differs along edges).
TEST_F(RendererSmoothing, MultisampledBuffersOfItsOwnGiveAMultisampledFramebuffersFrame) {
    // With any other sample count the reference would not be the 4x frame that the renderer's
    // buffers are compared with.
    ASSERT_EQ(rig->window->samples(), 4);
    const gl::RgbaImage expected = rig->draw(scene, {540, 960});
    const gl::RgbaImage own = draw(AntiAliasing::Msaa);
    const gl::RgbaImage plain = draw(AntiAliasing::None);
    // differing() indexes both images by the size of the first, so they must be equally large.
    ASSERT_EQ(own.pixels.size(), expected.pixels.size());
    auto differing = [](const gl::RgbaImage& a, const gl::RgbaImage& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.pixels.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 4) {
                    // A pixel counts once however many of its colour channels differ by more than
                    // 4 of 255; alpha is left out.
                    ++n;
                    break;
                }
        return n;
    };
    EXPECT_EQ(differing(own, expected), 0);
    // Guards the check above: if the scene had no visible edges, zero differences would prove
    // nothing.
    EXPECT_GT(differing(plain, expected), 1000) << "without smoothing the edges differ";
}

TEST_F(RendererSmoothing, OnePassSmoothingChangesEdgesOnlyAndKeepsFramesOpaque) {
    const gl::RgbaImage plain = draw(AntiAliasing::None);
    const gl::RgbaImage smooth = draw(AntiAliasing::Fxaa);
    ASSERT_EQ(plain.size, smooth.size);
    auto luma = [&](int x, int y) {
        // Clamping repeats the border pixels, so the 3x3 neighbourhood below also works at the
        // image's edges.
        const Pixel p = pixel_at(plain, std::clamp(x, 0, plain.size.x - 1), std::clamp(y, 0, plain.size.y - 1));
        return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
    };
    int changed = 0, off_edges = 0, translucent = 0;
    for (int y = 0; y < plain.size.y; ++y)
        for (int x = 0; x < plain.size.x; ++x) {
            const Pixel a = pixel_at(plain, x, y), b = pixel_at(smooth, x, y);
            // Counted before the skip below, so unchanged pixels are checked for opacity too.
            translucent += b.a != 255;
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            ++changed;
            // An edge: the pixel's neighbourhood spans a visible step of brightness.
            double lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    lo = std::min(lo, luma(x + dx, y + dy));
                    hi = std::max(hi, luma(x + dx, y + dy));
                }
            // The step is measured in the unsmoothed frame; a changed pixel whose neighbourhood
            // spans less than 255 * 0.03 = 7.65 counts as flat.
            off_edges += hi - lo < 255 * 0.03;
        }
    EXPECT_GT(changed, 500) << "edges are smoothed";
    // A tenth of 540 * 960 is 51840 pixels.
    EXPECT_LT(changed, plain.size.x * plain.size.y / 10) << "only edges change";
    EXPECT_EQ(off_edges, 0) << "flat areas keep their pixels";
    EXPECT_EQ(translucent, 0);
}

} // namespace
} // namespace vorla::test
