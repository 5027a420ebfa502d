// Every tile kind against every background phase, drawn by the real renderer from the
// scene's own templates and colours, three rows ahead of the ball as a player sees it.
//
// Contrast is the WCAG ratio (L1 + 0.05) / (L2 + 0.05) of relative luminances. A tile is a
// big shape with a darker rim, so it needs far less than body text: we hold every pair to
// 1.5, where such shapes still separate at a glance, and the chosen looks clear 2. The
// spiked half of a turning tile must stand apart from its safe half as a warning does: 3.
// The ball, in both its colours, must read on every tile at 3: its dark rim on light tiles,
// its light body on dark ones.
#include "rendered_game.h"

#include "engine/game_object.h"
#include "game/ball/ball.h"
#include "game/track/mapgenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vorla::test {
namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const std::uint8_t* p) {
    return 0.2126 * channel(p[0] / 255.0) + 0.7152 * channel(p[1] / 255.0) + 0.0722 * channel(p[2] / 255.0);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

const std::uint8_t* pixel(const gl::RgbaImage& f, int x, int y) {
    return &f.pixels[(std::size_t(y) * f.size.x + x) * 4];
}

// The median luminance of the pixels in [x0, x1) x [y0, y1) that are not the background.
double median_luminance(const gl::RgbaImage& f, int x0, int x1, int y0, int y1, double background) {
    std::vector<double> values;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (const double l = luminance(pixel(f, x, y)); contrast(l, background) > 1.02) values.push_back(l);
    if (values.empty()) return background;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

// Where the frame differs from its top-left corner, the background.
Box drawn_box(const gl::RgbaImage& f) {
    Box b;
    for (int y = 0; y < f.size.y; ++y)
        for (int x = 0; x < f.size.x; ++x) {
            const std::uint8_t* p = pixel(f, x, y);
            const std::uint8_t* bg = pixel(f, 2, 2);
            if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) < 12) continue;
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y + 1);
        }
    return b;
}

class TileContrast : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        rendered = RenderedGame::open({540, 960}, 7, error);
        ASSERT_TRUE(rendered) << "no offscreen GL: " << error;
        rendered->run(0.2);
        // Nothing but the backgrounds and one tile: no menu, no ball, no track.
        Game& g = rendered->game();
        g.ui().menupanel->set_active(false);
        g.ball().object().set_active(false);
        g.manager().mapgenerator->destroyallplatforms();
        for (auto& row : g.manager().mapgenerator->platforms)
            for (engine::GameObject* tile : row.subplatforms) tile->set_active(false);
    }

    // One tile of kind `id` in a lane (0, 1, 2) three rows ahead.
    engine::GameObject& place(int id, int lane = 1) {
        Game& g = rendered->game();
        const float row_z = 3 * g.manager().platformzdistance;
        const float x = float(lane - 1) * g.manager().platformxdistance;
        engine::GameObject& tile = g.scene().instantiate(g.manager().mapgenerator->platformobjects[id], {x, 0, row_z},
                                                         engine::Quat(1, 0, 0, 0));
        rendered->run(0.3);
        return tile;
    }
    void show_phase(const engine::Color& c) {
        for (engine::Image* image : rendered->game().ui().backgrounds) image->color = c;
        rendered->frame(true);
    }

    std::unique_ptr<RenderedGame> rendered;
};

TEST_F(TileContrast, EveryKindStandsOutOnEveryPhase) {
    Game& g = rendered->game();
    const auto& templates = g.manager().mapgenerator->platformobjects;
    const auto& phases = g.ui().groundcolors;
    ASSERT_EQ(templates.size(), 8u);
    ASSERT_GE(phases.size(), 2u);
    double weakest = 100;
    // An outer and the middle lane: some kinds look different there (a mover sinks in the middle).
    for (std::size_t id = 0; id < templates.size(); ++id)
        for (int lane : {0, 1}) {
            engine::GameObject& tile = place(int(id), lane);
            for (std::size_t p = 0; p < phases.size(); ++p) {
                SCOPED_TRACE(templates[id].name + " in lane " + std::to_string(lane) + " on phase " +
                             std::to_string(p));
                show_phase(phases[p]);
                const gl::RgbaImage& f = rendered->last_frame();
                const Box b = drawn_box(f);
                ASSERT_GT(b.x1 - b.x0, 40) << "the tile is drawn";
                const double background = luminance(pixel(f, 2, 2));
                // The middle of the tile, clear of its rim and sides.
                const int w = b.x1 - b.x0, h = b.y1 - b.y0;
                const double body =
                    median_luminance(f, b.x0 + w / 4, b.x1 - w / 4, b.y0 + h / 4, b.y1 - h / 2, background);
                const double ratio = contrast(body, background);
                weakest = std::min(weakest, ratio);
                EXPECT_GE(ratio, 1.5);
            }
            g.scene().destroy(tile);
            rendered->run(0.05);
        }
    RecordProperty("weakest_contrast", std::to_string(weakest));
}

TEST_F(TileContrast, TheSpikedHalfOfATurningTileReadsFromThreeRows) {
    Game& g = rendered->game();
    const auto& templates = g.manager().mapgenerator->platformobjects;
    int turning = -1;
    for (std::size_t id = 0; id < templates.size(); ++id)
        if (templates[id].name == "Turnspike") turning = int(id);
    ASSERT_GE(turning, 0);
    place(turning);
    for (const engine::Color& phase : g.ui().groundcolors) {
        show_phase(phase);
        const gl::RgbaImage& f = rendered->last_frame();
        const Box b = drawn_box(f);
        const double background = luminance(pixel(f, 2, 2));
        const int w = b.x1 - b.x0, h = b.y1 - b.y0;
        const int y0 = b.y0 + h / 4, y1 = b.y1 - h / 2;
        const double left = median_luminance(f, b.x0 + w / 8, b.x0 + w * 3 / 8, y0, y1, background);
        const double right = median_luminance(f, b.x1 - w * 3 / 8, b.x1 - w / 8, y0, y1, background);
        EXPECT_GE(contrast(left, right), 3) << "the two halves";
        EXPECT_GE(contrast(std::min(left, right), background), 1.5) << "the darker half on the background";
    }
}

// Enlarged tiles overlap their neighbours (1.3 x 4 is wider than the 5 between lanes); their
// rims keep each tile apart, across lanes and along the rows.
TEST_F(TileContrast, EnlargedTilesStayApart) {
    Game& g = rendered->game();
    std::vector<engine::GameObject*> tiles;
    for (int row = 3; row <= 4; ++row)
        for (int lane = 0; lane < 3; ++lane) {
            const engine::Vec3 at{float(lane - 1) * g.manager().platformxdistance, 0,
                                  float(row) * g.manager().platformzdistance};
            engine::GameObject& tile =
                g.scene().instantiate(g.manager().mapgenerator->platformobjects[0], at, engine::Quat(1, 0, 0, 0));
            tile.set_local_scale({1.3f, 1, 1.3f});
            tiles.push_back(&tile);
        }
    rendered->run(0.3);
    show_phase(g.ui().groundcolors[0]);
    const gl::RgbaImage& f = rendered->last_frame();
    const Box b = drawn_box(f);
    const int mid_y = (b.y0 + b.y1) / 2;
    // Across the middle, from the first lane's centre to the last one's: luminance dips at
    // each of the two seams.
    int dips = 0;
    bool in_dip = false;
    const double body = luminance(pixel(f, (b.x0 + b.x1) / 2, mid_y));
    const int w = b.x1 - b.x0;
    for (int x = b.x0 + w / 6; x < b.x1 - w / 6; ++x) {
        const bool dark = luminance(pixel(f, x, mid_y)) < body * 0.8;
        if (dark && !in_dip) ++dips;
        in_dip = dark;
    }
    EXPECT_EQ(dips, 2) << "two seams between three lanes";
    // Down the middle lane: a dip between row 3 and row 4.
    dips = 0;
    in_dip = false;
    const int mid_x = (b.x0 + b.x1) / 2;
    const int h = b.y1 - b.y0;
    for (int y = b.y0 + h / 4; y < b.y1 - h / 4; ++y) {
        const bool dark = luminance(pixel(f, mid_x, y)) < body * 0.8;
        if (dark && !in_dip) ++dips;
        in_dip = dark;
    }
    EXPECT_EQ(dips, 1) << "a seam between the rows";
}

// The ball resting on each tile kind at the start, in its plain and its boost colour: the
// pixels the ball draws against the tile drawn there without it. Its best sixth (the dark rim
// all round it on a light tile, its light body on a dark one) must stand at 3:1.
TEST_F(TileContrast, TheBallReadsOnEveryTile) {
    Game& g = rendered->game();
    const auto& templates = g.manager().mapgenerator->platformobjects;
    game::ball& ball = g.ball();
    constexpr float start_row_top = -0.13f; // where the start row's tiles rest
    double weakest = 100;
    for (std::size_t id = 0; id < templates.size(); ++id) {
        engine::GameObject& tile =
            g.scene().instantiate(templates[id], {0, start_row_top, 0}, engine::Quat(1, 0, 0, 0));
        rendered->run(0.3);
        show_phase(g.ui().groundcolors[0]);
        for (std::size_t look = 0; look < ball.ballcolors.size(); ++look) {
            SCOPED_TRACE(templates[id].name + (look == 0 ? ", plain ball" : ", boost ball"));
            ball.ballmaterial->color = ball.ballcolors[look];
            ball.object().set_active(true);
            const gl::RgbaImage with = rendered->redraw();
            ball.object().set_active(false);
            const gl::RgbaImage without = rendered->redraw();
            std::vector<double> ratios;
            for (int y = 0; y < with.size.y; ++y)
                for (int x = 0; x < with.size.x; ++x) {
                    const std::uint8_t *a = pixel(with, x, y), *b = pixel(without, x, y);
                    if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 24) continue;
                    ratios.push_back(contrast(luminance(a), luminance(b)));
                }
            ASSERT_GT(ratios.size(), 100u) << "the ball is drawn";
            std::sort(ratios.begin(), ratios.end());
            const double ratio = ratios[ratios.size() * 5 / 6];
            weakest = std::min(weakest, ratio);
            EXPECT_GE(ratio, 3.0);
        }
        g.scene().destroy(tile);
        rendered->run(0.05);
    }
    RecordProperty("weakest_ball_contrast", std::to_string(weakest));
}

} // namespace
} // namespace vorla::test
