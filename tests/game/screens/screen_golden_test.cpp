// One scripted game drawn by the real renderer at 540 x 960: the menu, the countdown, play
// after a drag, the end card of a fall and the restart menu, each against its golden frame.
// The state is checked first, so a golden is never adopted from the wrong screen.
#include "rendered_game.h"

#include "engine/game_object.h"
#include "engine/ui.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vorla::test {
namespace {

// Drags move the steering target by dragsensitivity / 100 world units a pixel.
constexpr float to_right_lane = 50; // target x 0 -> 5
constexpr float into_the_gap = -25; // target x 5 -> 2.5, between two lanes

GoldenCheck screen_golden() { return GoldenCheck{VORLA_GOLDEN_DIR, VORLA_FRAMES_DIR}; }

// A widget's rect in the pixels of the 540 x 960 window (half the reference canvas).
engine::Rect window_rect(const engine::Widget& widget) {
    const engine::Rect r = engine::layout_rect(widget);
    return {r.min * 0.5f, r.size * 0.5f};
}

// Rows of dark text pixels in a rect of a frame, as runs of rows [top, bottom].
std::vector<std::pair<int, int>> text_rows(const gl::RgbaImage& frame, const engine::Rect& area) {
    const int x0 = int(area.min.x), x1 = int(area.min.x + area.size.x);
    std::vector<std::pair<int, int>> rows;
    bool inside = false;
    for (int y = std::max(int(area.min.y), 0); y < std::min(int(area.min.y + area.size.y), frame.size.y); ++y) {
        bool dark = false;
        for (int x = std::max(x0, 0); x < std::min(x1, frame.size.x) && !dark; ++x) {
            const std::uint8_t* p = &frame.pixels[(std::size_t(y) * frame.size.x + x) * 4];
            dark = p[0] + p[1] + p[2] < 3 * 110;
        }
        if (dark && !inside) rows.push_back({y, y});
        if (dark) rows.back().second = y;
        inside = dark;
    }
    return rows;
}

// How many columns of the window hold a pure white pixel in rows 470..490, through the
// middle of the end card: the width of the opaque white card.
int white_columns(const gl::RgbaImage& frame) {
    int columns = 0;
    for (int x = 0; x < frame.size.x; ++x)
        for (int y = 470; y < 490; ++y) {
            const std::uint8_t* p = &frame.pixels[(std::size_t(y) * frame.size.x + x) * 4];
            if (p[0] > 250 && p[1] > 250 && p[2] > 250) {
                ++columns;
                break;
            }
        }
    return columns;
}

class ScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        rendered = RenderedGame::open({540, 960}, 7, error);
        ASSERT_TRUE(rendered) << "no offscreen GL: " << error;
    }

    std::unique_ptr<RenderedGame> rendered;
};

TEST_F(ScreenGolden, AScriptedGameShowsEachScreen) {
    Game& g = rendered->game();
    game::uimanager& ui = g.ui();
    const GoldenCheck golden = screen_golden();

    rendered->run(0.5);
    ASSERT_TRUE(ui.startmenu->active_in_hierarchy());
    EXPECT_TRUE(golden.matches("menu", rendered->last_frame()));

    g.touch();
    rendered->run(0.75);
    ASSERT_TRUE(ui.gamepanel->active_in_hierarchy());
    ASSERT_EQ(ui.countertext->text, "2");
    EXPECT_TRUE(golden.matches("countdown", rendered->last_frame()));

    ASSERT_TRUE(rendered->run_until([&] { return g.count("hop") > 0; }, 1));
    g.drag(to_right_lane);
    ASSERT_TRUE(rendered->run_until([&] { return g.count("landing") >= 4; }, 5));
    rendered->run(0.2);
    ASSERT_EQ(g.count("gameend"), 0u);
    ASSERT_NEAR(g.ball().object().position().x, 5, 0.1);
    EXPECT_TRUE(golden.matches("play", rendered->last_frame()));

    g.drag(into_the_gap);
    ASSERT_TRUE(rendered->run_until([&] { return g.count("gameend") > 0; }, 3));
    // The card pops in: a twentieth of a second in, it and all it holds are drawn at its scale.
    rendered->run(0.05);
    const engine::GameObject& card = *ui.endgamepanel.endgame;
    // As drawn: between its scales at the last two steps.
    const float popping = engine::layout_scale(*card.get<engine::Widget>(), g.scene().interpolation()).x;
    ASSERT_GT(popping, 0.3f);
    ASSERT_LT(popping, 0.95f);
    const int popping_width = white_columns(rendered->last_frame());
    EXPECT_TRUE(golden.matches("endcard_popping", rendered->last_frame()));
    rendered->run(0.45);
    ASSERT_EQ(g.manager().failreason, "Fell");
    ASSERT_TRUE(ui.endgamepanel.endgame->active_in_hierarchy());
    ASSERT_TRUE(ui.endgamepanel.failimages[0]->active_self());
    EXPECT_TRUE(golden.matches("endcard", rendered->last_frame()));
    const int full_width = white_columns(rendered->last_frame());
    EXPECT_NEAR(full_width, 430, 3) << "the 860-pixel card at scale 1";
    EXPECT_NEAR(popping_width, popping * full_width, 3) << "the card drawn at its scale " << popping;

    ASSERT_TRUE(rendered->run_until([&] { return !g.manager().gameactive; }, 2));
    rendered->run(0.5);
    ASSERT_TRUE(ui.restartmenu->active_in_hierarchy());
    EXPECT_TRUE(golden.matches("restartmenu", rendered->last_frame()));
}

// The meter's yellow fill in the top quarter of the window: its drawn width in pixels.
int meter_fill_width(const gl::RgbaImage& frame) {
    int lo = frame.size.x, hi = -1;
    for (int y = 0; y < frame.size.y / 4; ++y)
        for (int x = 0; x < frame.size.x; ++x) {
            const std::uint8_t* p = &frame.pixels[(std::size_t(y) * frame.size.x + x) * 4];
            if (p[0] > 230 && p[1] > 190 && p[1] < 235 && p[2] < 110) lo = std::min(lo, x), hi = std::max(hi, x);
        }
    return hi < lo ? 0 : hi - lo + 1;
}

// In boost mode the meter pulses between scale 1 and 1.3, drawn with its bar; cleared, it is
// back at its size.
TEST_F(ScreenGolden, TheBoostMeterPulsesOnScreen) {
    Game& g = rendered->game();
    game::uimanager& ui = g.ui();
    g.touch();
    rendered->run(0.2);
    const int rest = meter_fill_width(rendered->last_frame());
    ASSERT_GT(rest, 60) << "half of the 310-pixel bar";
    ui.boostwarner(2);
    rendered->run(0.75);
    const float peak = ui.boostwarningobjects.boostermeterobject->local_scale().x;
    ASSERT_GT(peak, 1.25f);
    EXPECT_NEAR(meter_fill_width(rendered->last_frame()), rest * peak, 3);
    EXPECT_TRUE(screen_golden().matches("boostmode", rendered->last_frame()));
    ui.boostwarner(0);
    rendered->run(0.05);
    EXPECT_NEAR(meter_fill_width(rendered->last_frame()), rest, 2);
}

// Forty players (the most the store's query returns) on the menu's leaderboard card: fifteen
// lines a page at a size that reads on a phone, all inside the card, the tabs to page on.
TEST_F(ScreenGolden, FortyLeaderboardRowsFitTheCardAPageAtATime) {
    Game& g = rendered->game();
    game::uimanager& ui = g.ui();
    rendered->run(0.5);
    std::vector<std::string> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back("Player " + std::to_string(i + 1) + "," + std::to_string(4000 - 90 * i));
    rows[4] = "A name as long as the store allows, sixty-four bytes of it, yes,3640";
    ui.updateleaderboard(rows);
    rendered->run(0.1);

    const engine::Rect column = window_rect(*ui.leaderboardpositiontext);
    const engine::Widget* card_widget = nullptr;
    for (const auto& o : g.scene().objects())
        if (o->name() == "leaderboardcard") card_widget = o->get<engine::Widget>();
    ASSERT_TRUE(card_widget);
    const engine::Rect card = window_rect(*card_widget);
    float tabs_top = 960;
    for (const auto& o : g.scene().objects())
        if (o->name() == "leaderboardtab") tabs_top = std::min(tabs_top, window_rect(*o->get<engine::Widget>()).min.y);
    ASSERT_LT(tabs_top, card.min.y + card.size.y);
    // Ink on the white card, in the position column above the tabs: fifteen lines there
    // means none are cut off or hang outside.
    // (Two pixels in: the card's anti-aliased top edge is not a line.)
    const engine::Rect area{{column.min.x, card.min.y + 2}, {column.size.x, tabs_top - card.min.y - 2}};
    auto check_page = [&](const char* page) {
        SCOPED_TRACE(page);
        const auto lines = text_rows(rendered->last_frame(), area);
        ASSERT_EQ(lines.size(), 15u);
        EXPECT_GE(lines.front().first, card.min.y + 8) << "the first line inside the card";
        EXPECT_LE(lines.back().second, tabs_top) << "the last line above the tabs";
        for (const auto& [top, bottom] : lines) EXPECT_GE(bottom - top + 1, 14) << "digits at least 14 px tall";
    };
    check_page("1-15");
    // The long name is cut at its column: nothing between the name and score columns.
    const engine::Rect names = window_rect(*ui.leaderboardnametext);
    const engine::Rect gap{{names.min.x + names.size.x + 1, area.min.y}, {24, area.size.y}};
    EXPECT_TRUE(text_rows(rendered->last_frame(), gap).empty()) << "a long name runs into the scores";
    EXPECT_TRUE(screen_golden().matches("leaderboard40", rendered->last_frame()));

    // The second tab pages on; the rank line on the best-score card stays where it is.
    std::vector<engine::GameObject*> tabs;
    for (const auto& o : g.scene().objects())
        if (o->name() == "leaderboardtab" && o->active_in_hierarchy()) tabs.push_back(o.get());
    ASSERT_EQ(tabs.size(), 3u) << "a tab for each of three pages";
    engine::GameObject* second = tabs[1];
    const engine::Rect tab = engine::layout_rect(*second->get<engine::Widget>());
    g.scene().pointer_down(tab.min + tab.size * 0.5f);
    g.scene().pointer_up();
    rendered->run(0.1);
    EXPECT_FALSE(g.manager().gameactive) << "a tab is not a touch to start";
    EXPECT_EQ(ui.leaderboardpositiontext->first_line, 15);
    check_page("16-30");
    EXPECT_TRUE(ui.highscorerank->active_and_enabled());

    // One player: one line at the top of the card, no tabs.
    ui.updateleaderboard({"A,120"});
    rendered->run(0.1);
    const auto one = text_rows(rendered->last_frame(), area);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_LT(one.front().first, card.min.y + 40) << "a lone line sits at the top, not in the middle";
    EXPECT_EQ(ui.leaderboardpositiontext->first_line, 0);
    EXPECT_FALSE(second->active_in_hierarchy());
}

} // namespace
} // namespace vorla::test
