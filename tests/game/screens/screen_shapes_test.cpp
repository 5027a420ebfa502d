// The screens on the shapes players hold: tall notched phones, a 4:3 tablet and a phone on
// its side, each against golden frames; the HUD kept off the track on every aspect; every
// control's size and every text's size and contrast in reference pixels; and the first
// moments of a second game, where the camera glides back after a reset.
#include "rendered_game.h"

#include "app/replay_watch.h"

#include "backend/gl/camera_view.h"
#include "backend/gl/render_style.h"
#include "backend/text_entry/text_field_panel.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/tiles/platform.h"
#include "game/ui/leaderboard_picker.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vorla::test {
namespace {

GoldenCheck shapes_golden() { return GoldenCheck{VORLA_GOLDEN_DIR, VORLA_FRAMES_DIR}; }

// On a phone 360 CSS px wide a reference pixel is a third of a CSS px: 48 px controls,
// 14 px body text, and 24 px from where large text may keep to 3:1.
constexpr float min_control = 3 * 48;
constexpr float min_font = 3 * 14;
constexpr float large_font = 3 * 24;

double channel_luminance(double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(double r, double g, double b) {
    return 0.2126 * channel_luminance(r) + 0.7152 * channel_luminance(g) + 0.0722 * channel_luminance(b);
}
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

const std::uint8_t* pixel(const gl::RgbaImage& f, int x, int y) {
    return &f.pixels[(std::size_t(y) * f.size.x + x) * 4];
}

bool below(const engine::GameObject& object, const engine::GameObject& root) {
    for (const engine::GameObject* o = &object; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

bool shown(const engine::Widget& w) { return w.enabled() && w.object().active_in_hierarchy(); }

// A widget's rect in drawable pixels.
engine::Rect drawable_rect(const engine::Widget& widget, glm::ivec2 drawable) {
    const gl::CanvasFit fit = gl::CanvasFit::of(engine::Vec2(drawable));
    const engine::Rect r = engine::layout_rect(widget);
    return {fit.to_drawable(r.min), r.size * fit.scale};
}

// The controls shown that are under 48 CSS px either way: every widget that takes the pointer,
// buttons and the leaderboard's lines alike (whole-screen touch catchers aside).
std::vector<std::string> controls_too_small(const engine::Scene& scene) {
    std::vector<std::string> small;
    for (const auto& o : scene.objects())
        for (const auto& c : o->components()) {
            const auto* widget = dynamic_cast<const engine::Widget*>(c.get());
            if (!widget || !dynamic_cast<const engine::PointerHandler*>(c.get()) || !shown(*widget) ||
                widget->stretch_x || widget->stretch_y)
                continue;
            const engine::Rect r = engine::layout_rect(*widget);
            if (std::min(r.size.x, r.size.y) < min_control - 0.5f) small.push_back(o->name());
        }
    return small;
}

void expect_controls_large_enough(const engine::Scene& scene) {
    for (const std::string& name : controls_too_small(scene)) ADD_FAILURE() << name << " is too small to touch";
}

// Every text shown is at least 14 CSS px, and reads against what is drawn under it: the frame
// drawn without the text (and its shadow) is its backdrop, and its own colour laid over that
// backdrop, at the pixels where the text draws, is held to 4.5:1 (3:1 when large). The
// twentieth-worst pixel counts, so a stray edge pixel does not.
// Only the texts under `only`, where given.
void expect_texts_readable(RenderedGame& rendered, const char* screen, const engine::GameObject* only = nullptr) {
    SCOPED_TRACE(screen);
    engine::Scene& scene = rendered.game().scene();
    const gl::RgbaImage with = rendered.redraw();
    double weakest = 100;
    int checked = 0;
    for (const auto& o : scene.objects()) {
        auto* text = o->get<engine::Text>();
        if (!text || !shown(*text) || text->text.empty() || engine::group_alpha(*o) < 0.99f) continue;
        if (only && !below(*o, *only)) continue;
        SCOPED_TRACE(o->name() + " \"" + text->text + "\"");
        EXPECT_GE(text->font_size, min_font - 0.5f) << "text too small to read";
        text->set_enabled(false);
        const gl::RgbaImage without = rendered.redraw();
        text->set_enabled(true);
        const engine::Rect r = drawable_rect(*text, with.size);
        std::vector<double> ratios;
        for (int y = std::max(int(r.min.y), 0); y < std::min(int(r.max().y) + 1, with.size.y); ++y)
            for (int x = std::max(int(r.min.x), 0); x < std::min(int(r.max().x) + 1, with.size.x); ++x) {
                const std::uint8_t *a = pixel(with, x, y), *b = pixel(without, x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 60) continue;
                const float alpha = text->color.a;
                const double laid = luminance(alpha * text->color.r * 255 + (1 - alpha) * b[0],
                                              alpha * text->color.g * 255 + (1 - alpha) * b[1],
                                              alpha * text->color.b * 255 + (1 - alpha) * b[2]);
                ratios.push_back(contrast(laid, luminance(b[0], b[1], b[2])));
            }
        if (ratios.empty()) continue; // off the screen or clipped away
        std::sort(ratios.begin(), ratios.end());
        const double ratio = ratios[ratios.size() / 20];
        weakest = std::min(weakest, ratio);
        ++checked;
        EXPECT_GE(ratio, text->font_size >= large_font ? 3.0 : 4.5) << "text does not stand out";
    }
    EXPECT_GT(checked, 0) << "no text drawn";
    ::testing::Test::RecordProperty(std::string(screen) + "_weakest_text_contrast", std::to_string(weakest));
}

// The lowest edge of the HUD (score and boost meter) and the highest point on the screen of
// the far end of every tile the fog does not hide, in reference pixels (y down).
struct HudAndTrack {
    float hud_bottom = 0;
    float track_top = 1e9f;
};

HudAndTrack hud_and_track(Game& g) {
    HudAndTrack out;
    const engine::Scene& scene = g.scene();
    for (const engine::GameObject* hud : {&g.ui().scoretext->object(), g.ui().boostwarningobjects.boostermeterobject})
        out.hud_bottom = std::max(out.hud_bottom, engine::layout_rect(*hud->get<engine::Widget>()).max().y);
    const engine::Camera* camera = nullptr;
    for (const auto& o : scene.objects())
        if (auto* c = o->get<engine::Camera>(); c && o->active_in_hierarchy()) camera = c;
    const engine::Rect whole = scene.screen().whole;
    const gl::CameraView view = gl::make_camera_view(*camera, whole.size.x / whole.size.y);
    const float fog_end = gl::RenderStyle{}.fog_end;
    for (const auto& o : scene.objects()) {
        const auto* mesh = o->get<engine::MeshRenderer>();
        if (!mesh || mesh->mesh != engine::Mesh::Tile || o->name() != "body" || !o->active_in_hierarchy()) continue;
        const glm::vec4 far_edge = o->world_matrix() * glm::vec4(0, mesh->size.y / 2, mesh->size.z / 2, 1);
        if (glm::length(glm::vec3(far_edge) - view.position) > fog_end) continue;
        const glm::vec4 clip = view.view_projection * far_edge;
        if (clip.w <= 0) continue;
        const float y = whole.min.y + (1 - clip.y / clip.w) / 2 * whole.size.y;
        out.track_top = std::min(out.track_top, y);
    }
    return out;
}

// On every aspect from 4:3 to 22:9, during play, the farthest tile in sight lies below the HUD.
TEST(ScreenAspects, TheHudNeverLiesOverTheTrack) {
    const struct Shape {
        const char* name;
        glm::ivec2 drawable;
    } shapes[] = {{"3:4 tablet", {1536, 2048}}, {"9:16", {1080, 1920}}, {"9:19.5", {1170, 2532}},
                  {"9:20", {1080, 2400}},       {"9:22", {1080, 2640}}, {"1440 x 3200", {1440, 3200}}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Game g;
        g.scene().set_screen(gl::screen_area(shape.drawable));
        g.run(0.2);
        g.start_game();
        // Well into the run, at full speed over a track built far ahead.
        for (int i = 0; i < 6; ++i) {
            g.run(0.5);
            const HudAndTrack seen = hud_and_track(g);
            ASSERT_LT(seen.track_top, 1e8f) << "no tile in sight";
            EXPECT_GT(seen.track_top, seen.hud_bottom + 10) << "the far track runs under the HUD";
        }
    }
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}
bool inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f &&
           inner.max().x <= outer.max().x + 0.5f && inner.max().y <= outer.max().y + 0.5f;
}

// What the desktop and the page have: a screen that shows a leaderboard record's game.
struct WatchService {
    scene::SceneData data = scene::parse_scene(default_scene_json().dump(), "test scene");
    platform::NullLog log;
    app::WatchScreen screen{data, log};
    game::Services services() {
        game::Services s;
        s.watchreplay = screen.requests();
        return s;
    }
};

// A leaderboard line chosen as a touch chooses it once its record's replay is here; its watch
// button stands in the card's bottom strip, in the safe area, clear of the lines and the tabs.
void choose_a_line(Game& g) {
    engine::Scene& scene = g.scene();
    auto* picker = scene.find("leaderboardpicker")->get<game::leaderboard_picker>();
    picker->choose(2, "a record's replay");
    engine::GameObject* button = scene.find("watchbutton");
    ASSERT_TRUE(button->active_in_hierarchy());
    const engine::Rect watch = engine::layout_rect(*button->get<engine::Button>());
    EXPECT_TRUE(inside(watch, scene.screen().safe));
    EXPECT_TRUE(inside(watch, engine::layout_rect(*scene.find("leaderboardcard")->get<engine::Image>())));
    EXPECT_FALSE(overlap(watch, engine::layout_rect(*picker))) << "the watch button covers lines";
    for (const engine::GameObject* tab : g.ui().leaderboardpager->tabs) {
        if (!tab->active_in_hierarchy()) continue;
        EXPECT_FALSE(overlap(watch, engine::layout_rect(*tab->get<engine::Button>()))) << "over a tab";
    }
}

struct ShapeCase {
    const char* name;
    glm::ivec2 size;
    gl::SafeInsets insets;
};

class ScreenShapes : public ::testing::TestWithParam<ShapeCase> {};

// The menu and play on each shape (half the drawable of the phone or tablet named), with
// every control's size and every text's contrast checked on the menu with a full board and a
// line chosen to watch, the countdown, the end card and the restart menu.
TEST_P(ScreenShapes, EachScreenFitsTheShape) {
    const ShapeCase& shape = GetParam();
    std::string error;
    WatchService watching;
    auto rendered = RenderedGame::open(shape.size, 7, error, shape.insets, watching.services());
    ASSERT_TRUE(rendered) << "no offscreen GL: " << error;
    Game& g = rendered->game();
    game::uimanager& ui = g.ui();
    const GoldenCheck golden = shapes_golden();

    rendered->run(0.4);
    std::vector<std::string> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back("Player " + std::to_string(i + 1) + "," + std::to_string(4000 - 90 * i));
    ui.updateleaderboard(rows);
    rendered->run(0.1);
    choose_a_line(g);
    rendered->run(0.1);
    ASSERT_TRUE(ui.startmenu->active_in_hierarchy());
    EXPECT_TRUE(golden.matches(std::string(shape.name) + "_menu", rendered->last_frame()));
    expect_controls_large_enough(g.scene());
    expect_texts_readable(*rendered, "menu");

    // The safe area's corners: the switches inside it, the backdrop under the notch.
    const engine::Rect safe = g.scene().screen().safe;
    const engine::Rect music = engine::layout_rect(*ui.sound.musicobjects[0]->parent()->get<engine::Widget>());
    EXPECT_LE(music.max().x, safe.max().x);
    EXPECT_GE(music.min.y, safe.min.y);
    EXPECT_LT(music.min.y - safe.min.y, 60) << "the switches stand in the top corner";

    g.touch();
    rendered->run(0.75);
    ASSERT_TRUE(ui.gamepanel->active_in_hierarchy());
    ASSERT_EQ(ui.countertext->text, "2");
    EXPECT_TRUE(golden.matches(std::string(shape.name) + "_countdown", rendered->last_frame()));
    expect_texts_readable(*rendered, "countdown");

    // The end card, each reason in turn; then the restart menu over the frozen last frame.
    engine::GameObject& card = *ui.endgamepanel.endgame;
    ui.counterback->object().set_active(false); // gone by the time a game can end
    card.set_active(true);
    for (std::size_t reason = 0; reason < ui.endgamepanel.failimages.size(); ++reason) {
        for (std::size_t i = 0; i < ui.endgamepanel.failimages.size(); ++i)
            ui.endgamepanel.failimages[i]->set_active(i == reason);
        expect_texts_readable(*rendered, ("endcard " + std::to_string(reason)).c_str());
    }
    card.set_active(false);
    ui.showrestartmenu();
    rendered->run(0.5);
    ASSERT_TRUE(ui.restartmenu->active_in_hierarchy());
    choose_a_line(g);
    rendered->frame(true);
    expect_controls_large_enough(g.scene());
    expect_texts_readable(*rendered, "restart menu");

    // The name entry over it all, as a phone shows it (no key hints) and as a desktop does.
    for (const bool keys : {false, true}) {
        text_entry::TextFieldPanel panel(g.scene(), keys);
        panel.show({"", "Your name", 0, 16});
        rendered->frame(true);
        expect_texts_readable(*rendered, keys ? "name entry with keys" : "name entry", panel.root());
        panel.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes,
                         ::testing::Values(ShapeCase{"phone20x9", {540, 1200}, {0, 0, 0, 0}},
                                           ShapeCase{"notched20x9", {540, 1200}, {48, 0, 24, 0}},
                                           ShapeCase{"tablet4x3", {768, 1024}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The size check finds a control too thin to touch: a tap target per leaderboard line, at the
// lines' own height, is one.
TEST(ControlSizes, ALineTallTargetIsTooSmall) {
    WatchService watching;
    Game g(default_scene_json(), 7, {}, {}, watching.services());
    g.run(0.2);
    EXPECT_TRUE(controls_too_small(g.scene()).empty());
    engine::GameObject& line = g.scene().create("lineontheboard", g.ui().menupanel);
    auto& target = line.add<engine::Button>();
    target.size = engine::layout_rect(*g.scene().find("leaderboardpicker")->get<engine::Widget>()).size;
    target.size.y /= float(g.ui().leaderboardpager->lines_per_page);
    EXPECT_EQ(controls_too_small(g.scene()), std::vector<std::string>{"lineontheboard"});
}

// On its side the game shows the "turn it upright" card over everything, holds its clock and
// takes no touch as a start.
TEST(ScreenLandscape, AskForThePhoneUprightAndHoldTheGame) {
    std::string error;
    auto rendered = RenderedGame::open({960, 540}, 7, error);
    ASSERT_TRUE(rendered) << "no offscreen GL: " << error;
    Game& g = rendered->game();
    for (int i = 0; i < 10; ++i) rendered->frame(i == 9);
    engine::GameObject* cover = nullptr;
    for (const auto& o : g.scene().objects())
        if (o->name() == "portraitcover") cover = o.get();
    ASSERT_TRUE(cover);
    ASSERT_TRUE(cover->active_in_hierarchy());
    EXPECT_TRUE(shapes_golden().matches("landscape", rendered->last_frame()));
    expect_texts_readable(*rendered, "landscape");
    const double held = g.scene().time();
    g.touch();
    g.scene().pointer_up();
    for (int i = 0; i < 10; ++i) rendered->frame();
    EXPECT_EQ(g.scene().time(), held) << "no game time passes on its side";
    EXPECT_FALSE(g.manager().gameactive);
    EXPECT_TRUE(g.ui().startmenu->active_in_hierarchy());
}

// The share of the frame's pixels in the commonest colour (to a few levels) that is not the
// background's: the size of the biggest flat shape, such as a tile filling the view; and the
// share of all pixels not the background's: how much is drawn at all.
struct Shares {
    double largest_flat = 0;
    double drawn = 0;
};

Shares shares(const gl::RgbaImage& f, engine::Color background) {
    std::vector<int> counts(1 << 15, 0);
    int drawn = 0;
    for (int y = 0; y < f.size.y; ++y)
        for (int x = 0; x < f.size.x; ++x) {
            const std::uint8_t* p = pixel(f, x, y);
            const bool ground = std::abs(p[0] - background.r * 255) < 10 && std::abs(p[1] - background.g * 255) < 10 &&
                                std::abs(p[2] - background.b * 255) < 10;
            if (ground) continue;
            ++drawn;
            ++counts[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)];
        }
    const double all = double(f.size.x) * f.size.y;
    return {*std::max_element(counts.begin(), counts.end()) / all, drawn / all};
}

// The same for the 3D view alone under the HUD: the frame drawn again without the cards
// standing over the track (the countdown's disc, the tutorial's hint).
Shares shares_of_view(RenderedGame& rendered) {
    Game& g = rendered.game();
    std::vector<engine::GameObject*> cards{&g.ui().counterback->object()};
    for (const auto& o : g.scene().objects())
        if (o->name() == "tutorial") cards.push_back(o.get());
    std::vector<bool> was;
    for (engine::GameObject* card : cards) was.push_back(card->active_self()), card->set_active(false);
    const Shares seen = shares(rendered.redraw(), g.ui().backgrounds[0]->color);
    for (std::size_t i = 0; i < cards.size(); ++i) cards[i]->set_active(was[i]);
    return seen;
}

// A second game's first 0.6 s: the reset's glide back reads as one, with a short cover in
// the background's colour, the track in sight from the start, no trail left from the last
// game and never a tile filling the view from up close.
TEST(SecondGame, StartsWithTheTrackInSightAndNothingLeftFromTheLast) {
    std::string error;
    auto rendered = RenderedGame::open({540, 960}, 7, error);
    ASSERT_TRUE(rendered) << "no offscreen GL: " << error;
    Game& g = rendered->game();
    rendered->run(0.3);
    g.touch();
    rendered->run(0.75);
    ASSERT_TRUE(rendered->run_until([&] { return g.count("landing") >= 16; }, 12));
    g.drag(-25);
    ASSERT_TRUE(rendered->run_until([&] { return g.count("gameend") > 0; }, 3));
    ASSERT_TRUE(rendered->run_until([&] { return g.ui().restartmenu->active_in_hierarchy(); }, 3));
    rendered->run(0.3);

    engine::Image* veil = nullptr;
    for (const auto& o : g.scene().objects())
        if (o->name() == "restartveil") veil = o->get<engine::Image>();
    ASSERT_TRUE(veil);
    g.touch();
    const double started = g.scene().time();
    const GoldenCheck golden = shapes_golden();
    double worst = 0;
    while (g.scene().time() - started < 0.6 - 1e-9) {
        rendered->frame(true);
        const double t = g.scene().time() - started;
        const Shares seen = shares_of_view(*rendered);
        worst = std::max(worst, seen.largest_flat);
        // The cover in the background's colour, (mostly) opaque, or the track in sight: never an
        // empty screen.
        const bool covered = veil->enabled() && veil->color.a > 0.75f;
        EXPECT_TRUE(covered || seen.drawn > 0.15) << "an empty screen " << t << " s into the game";
        for (const double at : {0.05, 0.2, 0.35, 0.6})
            if (std::abs(t - at) < 0.5 / 60) {
                const std::string name = "secondgame_" + std::to_string(std::lround(at * 100));
                EXPECT_TRUE(golden.matches(name, rendered->last_frame()));
            }
    }
    // The near tiles at rest fill a fifth of the view at most; a tile seen from up close, half.
    RecordProperty("largest_flat_share", std::to_string(worst));
    EXPECT_LT(worst, 0.3) << "a tile fills the view";
}

} // namespace
} // namespace vorla::test
