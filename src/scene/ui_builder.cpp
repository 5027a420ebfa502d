// The screens, laid out on the 1080 x 1920 reference canvas.
#include "scene/scene_builder.h"

#include "engine/game_object.h"
#include "engine/palette.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/audio/soundmanager.h"
#include "game/capture/clipcontrol.h"
#include "game/rules/manager.h"
#include "game/ui/Tutorial.h"
#include "game/ui/finger_swipe.h"
#include "game/ui/leaderboard_pager.h"
#include "game/ui/newbest_badge.h"
#include "game/ui/newbest_watch.h"
#include "game/ui/textinput.h"
#include "game/ui/uimanager.h"

#include <array>
#include <functional>

namespace vorla::scene {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Text;
using engine::Vec2;

namespace {

using palette::card;
using palette::ink;
using palette::text_shadow;
using palette::white;

Text& shadowed(Text& text, float offset = 6) {
    text.shadow = text_shadow;
    text.shadow_offset = {0, offset};
    return text;
}

// Small helpers that read like the layout they make.
struct Layout {
    engine::Scene& scene;

    GameObject& panel(GameObject* parent, const char* name, bool active = true) {
        GameObject& o = scene.create(name, parent);
        auto& w = o.add<engine::Widget>();
        w.stretch_x = w.stretch_y = true;
        w.size = {0, 0};
        o.set_active(active);
        return o;
    }

    template <typename W>
    W& place(GameObject& o, Vec2 anchor, Vec2 offset, Vec2 size) {
        auto& w = o.add<W>();
        w.anchor = anchor;
        w.offset = offset;
        w.size = size;
        return w;
    }

    Text& text(GameObject& parent, const char* name, Vec2 anchor, Vec2 offset, Vec2 size, float font, Color color,
               engine::TextAlign align = engine::TextAlign::Center, const std::string& value = {}) {
        auto& t = place<Text>(scene.create(name, &parent), anchor, offset, size);
        t.font_size = font;
        t.color = color;
        t.align = align;
        t.text = value;
        return t;
    }

    Image& image(GameObject& parent, const char* name, Vec2 anchor, Vec2 offset, Vec2 size, Color color,
                 float radius = 0) {
        auto& i = place<Image>(scene.create(name, &parent), anchor, offset, size);
        i.color = color;
        i.corner_radius = radius;
        return i;
    }
};

void backgrounds(Layout& l, const UiData& data, game::uimanager& ui) {
    GameObject& root = l.panel(nullptr, "backgrounds");
    // Four quarters of the screen, top to bottom; each landing steps all four to the same colour.
    for (int i = 0; i < 4; ++i) {
        Image& image = l.image(root, "background", {0.5f, 0}, {0, 480.0f * i}, {0, 480}, data.currentcolor);
        image.pivot = {0.5f, 0};
        image.stretch_x = true;
        ui.backgrounds.push_back(&image);
    }
}

// A switch on the menu: a round button that calls `action`, with an "on" face (the icon on
// a light disc) and an "off" face (the icon crossed out on a dark one).
std::array<GameObject*, 2> switch_control(Layout& l, GameObject& panel, const char* name, Vec2 offset, const char* icon,
                                          std::function<void()> action) {
    GameObject& control = l.scene.create(name, &panel);
    constexpr float side = 124;
    auto& button = l.place<engine::Button>(control, {1, 0}, offset, {side, side});
    button.action = std::move(action);
    std::array<GameObject*, 2> faces{};
    const Color discs[] = {{1, 1, 1, 0.92f}, {0.04f, 0.05f, 0.12f, 0.45f}};
    const Color icons[] = {ink, white};
    for (int i = 0; i < 2; ++i) {
        GameObject& face = l.scene.create(i == 0 ? "on" : "off", &control);
        l.place<engine::Widget>(face, {0.5f, 0.5f}, {0, 0}, {side, side});
        l.image(face, "disc", {0.5f, 0.5f}, {0, 0}, {side, side}, discs[i], side / 2);
        l.image(face, "icon", {0.5f, 0.5f}, {0, 0}, {84, 84}, icons[i]).sprite =
            std::string(icon) + (i == 0 ? ".png" : "_off.png");
        face.set_active(i == 0);
        faces[i] = &face;
    }
    return faces;
}

// A "NEW BEST" badge that shows after a game that beat the best score it began with.
void newbest_badge(Layout& l, GameObject& parent, Vec2 anchor, Vec2 offset, const game::newbest_watch& watch) {
    const Vec2 size{380, 92};
    GameObject& badge = l.scene.create("newbest", &parent);
    l.place<engine::Widget>(badge, anchor, offset, size);
    GameObject& face = l.scene.create("newbestface", &badge);
    l.place<engine::Widget>(face, {0.5f, 0.5f}, {0, 0}, size);
    l.image(face, "newbestback", {0.5f, 0.5f}, {0, 0}, size, {1, 0.78f, 0.2f, 1}, size.y / 2);
    l.image(face, "newbeststar", {0.5f, 0.5f}, {-140, 0}, {60, 60}, ink).sprite = "star.png";
    l.text(face, "newbesttext", {0.5f, 0.5f}, {34, 0}, {280, 80}, 44, ink, engine::TextAlign::Center, "NEW BEST").bold =
        true;
    auto& cue = badge.add<game::newbest_badge>();
    cue.watch = &watch;
    cue.face = &face;
}

// The leaderboard card: three columns of up to 40 lines, shown 20 at a time at a size that
// reads on a phone, with a tab per page when there are more.
void leaderboard(Layout& l, GameObject& panel, game::uimanager& ui) {
    constexpr float top = 590, height = 900, font = 34;
    constexpr float columns_top = top + 24, columns_height = 800;
    const Vec2 anchor{0.5f, 0};
    l.image(panel, "leaderboardcard", anchor, {0, top + height / 2}, {900, height}, white, 40);
    auto column = [&](const char* name, float x, float width, engine::TextAlign align) {
        Text& t = l.text(panel, name, anchor, {x, columns_top + columns_height / 2}, {width, columns_height}, font, ink,
                         align);
        t.align_top = true;
        return &t;
    };
    ui.leaderboardpositiontext = column("leaderboardposition", -340, 110, engine::TextAlign::Right);
    ui.leaderboardnametext = column("leaderboardname", 10, 500, engine::TextAlign::Left);
    ui.leaderboardnametext->clip = true;
    ui.leaderboardscoretext = column("leaderboardscore", 340, 150, engine::TextAlign::Right);

    GameObject& pages = l.scene.create("leaderboardpages", &panel);
    auto& pager = pages.add<game::leaderboard_pager>();
    pager.columns = {ui.leaderboardpositiontext, ui.leaderboardnametext, ui.leaderboardscoretext};
    pager.chosen = {ink.r, ink.g, ink.b, 0.14f};
    pager.unchosen = {ink.r, ink.g, ink.b, 0};
    Text& none = l.text(pages, "leaderboardempty", anchor, {0, top + 120}, {800, 80}, 40, {ink.r, ink.g, ink.b, 0.6f},
                        engine::TextAlign::Center, "NO SCORES YET");
    pager.emptynote = &none;
    pager.statenote = &shadowed(l.text(pages, "leaderboardstate", anchor, {0, top + height + 50}, {900, 60}, 36, white,
                                       engine::TextAlign::Center),
                                4);
    ui.leaderboardpager = &pager;
    for (int k = 0; k < 2; ++k) {
        GameObject& tab = l.scene.create("leaderboardtab", &pages);
        auto& button = l.place<engine::Button>(tab, anchor, {k == 0 ? -110.0f : 110.0f, top + height - 42}, {200, 64});
        button.action = [&pager, k] { pager.showpage(k); };
        pager.tabbacks[k] = &l.image(tab, "tabback", {0.5f, 0.5f}, {0, 0}, {200, 64}, pager.unchosen, 32);
        pager.tablabels[k] = &l.text(tab, "tablabel", {0.5f, 0.5f}, {0, 0}, {200, 64}, 36, ink);
        tab.set_active(false);
        pager.tabs[k] = &tab;
    }
}

void menu(Layout& l, const UiData& data, game::uimanager& ui, game::Context& ctx) {
    GameObject& panel = l.panel(nullptr, "menupanel");
    ui.menupanel = &panel;
    // Dims the track behind the menu so its texts read.
    Image& scrim = l.image(panel, "scrim", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0.08f, 0.09f, 0.18f, 0.45f});
    scrim.stretch_x = scrim.stretch_y = true;
    shadowed(
        l.text(panel, "title", {0.5f, 0}, {0, 230}, {1000, 200}, 170, white, engine::TextAlign::Center, data.title), 8)
        .bold = true;

    // The best score and the player's name and rank.
    l.image(panel, "bestcard", {0.5f, 0}, {0, 470}, {900, 170}, card, 40);
    l.text(panel, "besttitle", {0.5f, 0}, {-300, 430}, {260, 60}, 40, ink, engine::TextAlign::Center, "BEST");
    ui.highscoretext = &l.text(panel, "highscore", {0.5f, 0}, {-300, 495}, {260, 90}, 72, ink);
    ui.highscorename =
        &l.text(panel, "highscorename", {0.5f, 0}, {60, 470}, {440, 80}, 54, ink, engine::TextAlign::Left);
    ui.highscorerank =
        &l.text(panel, "highscorerank", {0.5f, 0}, {350, 470}, {160, 80}, 54, ink, engine::TextAlign::Right);

    leaderboard(l, panel, ui);

    ui.sound.musicobjects =
        switch_control(l, panel, "musicswitch", {-92, 92}, "note", [] { game::soundmanager::ins()->processmusic(); });
    ui.sound.soundeffectobjects = switch_control(l, panel, "soundswitch", {-236, 92}, "speaker",
                                                 [] { game::soundmanager::ins()->processsoundeffect(); });

    // The player's name: touching it opens the keyboard.
    GameObject& name = l.scene.create("namebutton", &panel);
    auto& namebutton = l.place<engine::Button>(name, {0.5f, 0}, {130, 470}, {520, 120});
    auto& entry = name.add<game::textinput>(ctx);
    namebutton.action = [&entry] { entry.openkeyboard(); };

    GameObject& start = l.panel(&panel, "startmenu");
    ui.startmenu = &start;
    shadowed(l.text(start, "tapprompt", {0.5f, 1}, {0, -240}, {1000, 120}, 80, white, engine::TextAlign::Center,
                    data.tapprompt));

    GameObject& restart = l.panel(&panel, "restartmenu", false);
    ui.restartmenu = &restart;
    l.text(restart, "lastscoretitle", {0.5f, 1}, {0, -370}, {600, 60}, 44, white, engine::TextAlign::Center, "SCORE");
    ui.lastscoretext = &shadowed(l.text(restart, "lastscore", {0.5f, 1}, {0, -290}, {600, 110}, 100, white));
    shadowed(l.text(restart, "tapprompt", {0.5f, 1}, {0, -160}, {1000, 100}, 64, white, engine::TextAlign::Center,
                    data.tapprompt));
}

void hud(Layout& l, const UiData& data, game::uimanager& ui, game::Context& ctx) {
    GameObject& panel = l.panel(nullptr, "gamepanel", false);
    ui.gamepanel = &panel;
    ui.scoretext = &l.text(panel, "score", {0.5f, 0}, {0, 170}, {800, 170}, 150, white, engine::TextAlign::Center, "0");
    ui.scoretext->bold = true;
    shadowed(*ui.scoretext, 8);

    // The boost meter and the two glows of its warning look.
    // Soft glows fading in from both sides of the screen.
    for (int side = 0; side < 2; ++side) {
        Image& glow = l.image(panel, "boostglow", {side == 0 ? 0.0f : 1.0f, 0.5f}, {side == 0 ? 140.0f : -140.0f, 0},
                              {280, 1920}, {1, 1, 1, 0});
        glow.sprite = side == 0 ? "glow_left.png" : "glow_right.png";
        glow.set_enabled(false);
        ui.boostwarningobjects.boosterimages[side] = &glow;
    }
    GameObject& meter = ctx.scene.create("boostmeterframe", &panel);
    l.place<engine::Widget>(meter, {0.5f, 0}, {0, 330}, {640, 56});
    l.image(meter, "boostmeterback", {0.5f, 0.5f}, {0, 0}, {640, 56}, {0, 0, 0, 0.25f}, 28);
    Image& fill = l.image(meter, "boostmeter", {0.5f, 0.5f}, {0, 0}, {620, 40}, {1, 0.85f, 0.3f, 1}, 20);
    fill.fill_method = engine::FillMethod::Horizontal;
    fill.fill_amount = 0.5f;
    ui.boostmeter = &fill;
    ui.boostwarningobjects.boostermeterobject = &meter;

    Text& counter = shadowed(l.text(panel, "countdown", {0.5f, 0.5f}, {0, -200}, {600, 400}, 340, white), 12);
    counter.bold = true;
    counter.set_enabled(false);
    ui.countertext = &counter;

    // New players' hint; it shows each time the game panel does.
    GameObject& tutorial = ctx.scene.create("tutorial", &panel);
    auto& group = tutorial.add<engine::OpacityGroup>();
    l.place<engine::Widget>(tutorial, {0.5f, 1}, {0, -420}, {900, 300});
    l.image(tutorial, "tutorialcard", {0.5f, 0.5f}, {0, 0}, {760, 250}, {0, 0, 0, 0.35f}, 60);
    l.text(tutorial, "tutorialtext", {0.5f, 0.5f}, {0, -55}, {740, 90}, 64, white, engine::TextAlign::Center,
           data.tutorialtext);
    GameObject& finger = l.scene.create("tutorialfinger", &tutorial);
    l.place<Image>(finger, {0.5f, 0.5f}, {0, 55}, {96, 96}).sprite = "finger.png";
    finger.add<game::finger_swipe>().span = 220;
    tutorial.add<game::Tutorial>(ctx).canvasGroup = &group;

    // The end card, one fail image per reason.
    GameObject& end = ctx.scene.create("endcard", &panel);
    l.place<engine::Widget>(end, {0.5f, 0.5f}, {0, 0}, {860, 420});
    end.set_active(false);
    l.image(end, "endcardback", {0.5f, 0.5f}, {0, 0}, {860, 420}, card, 60);
    const Color reasons[] = {{0.25f, 0.36f, 0.85f, 1}, {0.85f, 0.18f, 0.3f, 1}, {0.9f, 0.5f, 0.08f, 1}};
    const char* marks[] = {"fail_fell.png", "fail_spiked.png", "fail_timeout.png"};
    for (int i = 0; i < 3; ++i) {
        GameObject& fail = ctx.scene.create("failimage", &end);
        l.place<engine::Widget>(fail, {0.5f, 0.5f}, {0, 0}, {860, 420});
        l.image(fail, "failmark", {0.5f, 0.5f}, {0, -75}, {170, 170}, reasons[i]).sprite = marks[i];
        l.text(fail, "failtext", {0.5f, 0.5f}, {0, 90}, {800, 130}, 110, reasons[i], engine::TextAlign::Center,
               data.failtexts[i])
            .bold = true;
        fail.set_active(false);
        ui.endgamepanel.failimages[i] = &fail;
    }
    ui.endgamepanel.endgame = &end;
    newbest_badge(l, end, {0.5f, 0}, {0, -8}, panel.add<game::newbest_watch>(ctx));
}

} // namespace

void build_clip_control(const SceneData& data, game::Context& ctx, game::uimanager& ui, game::recordmanager& recorder) {
    Layout l{ctx.scene};
    // The control works on the recorder's object, which is always active, so a save goes
    // on when the restart screen closes.
    auto& control = recorder.object().add<game::clipcontrol>(ctx, recorder);
    control.idletext = data.ui.cliptext;
    GameObject& button = ctx.scene.create("clipbutton", ui.restartmenu);
    l.place<engine::Button>(button, {0.5f, 1}, {0, -60}, {760, 110}).action = [&control] { control.saveclip(); };
    l.image(button, "clippill", {0.5f, 0.5f}, {0, 0}, {760, 110}, {0, 0, 0, 0.3f}, 55);
    control.label = &l.text(button, "cliplabel", {0.5f, 0.5f}, {0, 0}, {740, 100}, 34, white);
}

game::uimanager& build_ui(const SceneData& data, game::Context& ctx) {
    auto& ui = ctx.scene.create("uimanager").add<game::uimanager>(ctx);
    ui.colorid = data.ui.colorid;
    ui.colorchangespeed = data.ui.colorchangespeed;
    ui.currentcolor = data.ui.currentcolor;
    ui.groundcolors = data.ui.groundcolors;

    Layout l{ctx.scene};
    backgrounds(l, data.ui, ui);
    // Under everything interactive: the whole screen takes touches and drags.
    GameObject& surface = ctx.scene.create("touchsurface");
    auto& touch = surface.add<game::input>();
    touch.stretch_x = touch.stretch_y = true;
    touch.size = {0, 0};
    menu(l, data.ui, ui, ctx);
    hud(l, data.ui, ui, ctx);
    // Pinned to the best-score card on the restart menu after a new best.
    newbest_badge(l, *ui.restartmenu, {0.5f, 0}, {250, 385}, *ui.gamepanel->get<game::newbest_watch>());

    engine::Scene& scene = ctx.scene;
    scene.set_pointer_hit_test([&scene](Vec2 point) { return engine::hit_test(scene, point); });
    return ui;
}

} // namespace vorla::scene
