// The screens, laid out on the screen's safe area in reference pixels (the 1080 x 1920
// canvas's units): the HUD and the switches anchored to its top, prompts to its bottom,
// cards to its middle. Sizes hold on a phone 360 CSS px wide, where a reference pixel is a
// third of a CSS px: controls at least `min_control` (48 px), text at least `min_font` (14 px).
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
#include "game/ui/leaderboard_picker.h"
#include "game/ui/newbest_badge.h"
#include "game/ui/newbest_watch.h"
#include "game/ui/portrait_cover.h"
#include "game/ui/restart_veil.h"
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

constexpr float min_control = 144;
constexpr float min_font = 42;

// Returns the same Text it was given, so a call can wrap the creation of a text and the result can
// still be changed or have its address kept. The shadow moves along y alone.
Text& shadowed(Text& text, float offset = 6) {
    text.shadow = text_shadow;
    text.shadow_offset = {0, offset};
    return text;
}

// Small helpers that read like the layout they make.
struct Layout {
    // A Layout is a local of the build functions, so an action stored in a button must not capture
    // it; the scene it refers to lives on.
    engine::Scene& scene;

    // A container that fills its parent: it stretches on both axes, so its size stays zero. A null
    // parent makes it a root object, and active = false lets it start hidden.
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
        // Adds the component to the object it is given and makes no child; text and image below
        // create a new child first. An offset places the widget's centre, unless the pivot is
        // changed.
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
        Image& image = l.image(root, "background", {0.5f, 0.25f * float(i)}, {0, 0}, {0, 0}, data.currentcolor);
        image.pivot = {0.5f, 0};
        image.stretch_x = image.stretch_y = true;
        image.stretch_share = {1, 0.25f};
        ui.backgrounds.push_back(&image);
    }
}

// A switch on the menu: a round button that calls `action`, with an "on" face (the icon on
// a light disc) and an "off" face (the icon crossed out on a dark one).
std::array<GameObject*, 2> switch_control(Layout& l, GameObject& panel, const char* name, Vec2 offset, const char* icon,
                                          std::function<void()> action) {
    GameObject& control = l.scene.create(name, &panel);
    constexpr float side = min_control;
    auto& button = l.place<engine::Button>(control, {1, 0}, offset, {side, side});
    button.action = std::move(action);
    std::array<GameObject*, 2> faces{};
    const Color discs[] = {{1, 1, 1, 0.92f}, {0.04f, 0.05f, 0.12f, 0.45f}};
    const Color icons[] = {ink, white};
    for (int i = 0; i < 2; ++i) {
        GameObject& face = l.scene.create(i == 0 ? "on" : "off", &control);
        l.place<engine::Widget>(face, {0.5f, 0.5f}, {0, 0}, {side, side});
        l.image(face, "disc", {0.5f, 0.5f}, {0, 0}, {side, side}, discs[i], side / 2);
        l.image(face, "icon", {0.5f, 0.5f}, {0, 0}, {96, 96}, icons[i]).sprite =
            std::string(icon) + (i == 0 ? ".png" : "_off.png");
        face.set_active(i == 0);
        faces[i] = &face;
    }
    return faces;
}

// A "NEW BEST" badge that shows after a game that beat the best score it began with.
void newbest_badge(Layout& l, GameObject& parent, Vec2 anchor, Vec2 offset, const game::newbest_watch& watch) {
    const Vec2 size{380, 92};
    // The cue is added to this outer object and the visible parts go under a child, so hiding the
    // face leaves the cue's own object active.
    GameObject& badge = l.scene.create("newbest", &parent);
    l.place<engine::Widget>(badge, anchor, offset, size);
    GameObject& face = l.scene.create("newbestface", &badge);
    l.place<engine::Widget>(face, {0.5f, 0.5f}, {0, 0}, size);
    l.image(face, "newbestback", {0.5f, 0.5f}, {0, 0}, size, {1, 0.78f, 0.2f, 1}, size.y / 2);
    l.image(face, "newbeststar", {0.5f, 0.5f}, {-140, 0}, {60, 60}, ink).sprite = "star.png";
    l.text(face, "newbesttext", {0.5f, 0.5f}, {34, 0}, {280, 80}, 44, ink, engine::TextAlign::Center, "NEW BEST").bold =
        true;
    auto& cue = badge.add<game::newbest_badge>();
    // Kept by address, so the watch has to live as long as the badge. Both badges share one watch,
    // which hud adds to the game panel.
    cue.watch = &watch;
    cue.face = &face;
}

// Lights the chosen leaderboard line: ink reads on it at 4.5:1 and more.
constexpr Color chosen_line{1, 0.85f, 0.3f, 1};

// The leaderboard card: three columns of up to 40 lines, shown 15 at a time at a size that
// reads on a phone, with a tab per page when there are more. It sits in the middle block
// (anchored to the safe area's centre, laid out for a 9:16 screen: y is 960 less). Where
// the game can show a record's replay (`watch`), a touch on a line chooses it, and a watch
// button in the card's bottom strip, beside the tabs, plays the chosen record's game.
void leaderboard(Layout& l, GameObject& panel, game::uimanager& ui, engine::PointerHandler& surface,
                 const std::function<void(const std::string&)>& watch) {
    constexpr int lines = 15;
    constexpr float top = 515 - 960, height = 935, font = min_font;
    // The font's line skip (40 at 34 reference pixels, in proportion): where each line of the
    // columns stands.
    constexpr float line_height = font * 40 / 34;
    constexpr float columns_top = top + 24, columns_height = 750;
    constexpr float margin = 16, strip = top + height - margin - min_control / 2;
    const Vec2 anchor{0.5f, 0.5f};
    l.image(panel, "leaderboardcard", anchor, {0, top + height / 2}, {900, height}, white, 40);
    // Under the columns, so the chosen line's text stays on top.
    Image& lit = l.image(panel, "leaderboardchosen", anchor, {0, 0}, {900 - 2 * margin, line_height}, chosen_line, 12);
    lit.object().set_active(false);
    auto column = [&](const char* name, float x, float width, engine::TextAlign align) {
        Text& t = l.text(panel, name, anchor, {x, columns_top + columns_height / 2}, {width, columns_height}, font, ink,
                         align);
        t.align_top = true;
        return &t;
    };
    ui.leaderboardpositiontext = column("leaderboardposition", -340, 110, engine::TextAlign::Right);
    ui.leaderboardnametext = column("leaderboardname", 0, 480, engine::TextAlign::Left);
    ui.leaderboardnametext->clip = true;
    ui.leaderboardscoretext = column("leaderboardscore", 330, 170, engine::TextAlign::Right);

    GameObject& pages = l.scene.create("leaderboardpages", &panel);
    auto& pager = pages.add<game::leaderboard_pager>();
    pager.lines_per_page = lines;
    pager.columns = {ui.leaderboardpositiontext, ui.leaderboardnametext, ui.leaderboardscoretext};
    pager.chosen = {ink.r, ink.g, ink.b, 0.14f};
    pager.unchosen = {ink.r, ink.g, ink.b, 0};
    Text& none = l.text(pages, "leaderboardempty", anchor, {0, top + 120}, {800, 80}, min_font, palette::quiet_ink,
                        engine::TextAlign::Center, "NO SCORES YET");
    pager.emptynote = &none;
    pager.statenote = &shadowed(l.text(pages, "leaderboardstate", anchor, {0, top + height + 50}, {900, 60}, min_font,
                                       white, engine::TextAlign::Center),
                                4);
    ui.leaderboardpager = &pager;
    // With a watch button the tabs are narrower and keep to the left, leaving it the right.
    const Vec2 tab{watch ? 180.0f : 220.0f, min_control};
    const float gap = watch ? margin : 20, first = watch ? -450 + margin + tab.x / 2 : -(tab.x + gap);
    for (int k = 0; k < int(pager.tabs.size()); ++k) {
        GameObject& tab_object = l.scene.create("leaderboardtab", &pages);
        auto& button = l.place<engine::Button>(tab_object, anchor, {first + float(k) * (tab.x + gap), strip}, tab);
        button.action = [&pager, k] { pager.showpage(k); };
        pager.tabbacks[k] = &l.image(tab_object, "tabback", {0.5f, 0.5f}, {0, 0}, tab, pager.unchosen, 32);
        pager.tablabels[k] = &l.text(tab_object, "tablabel", {0.5f, 0.5f}, {0, 0}, tab, 44, ink);
        tab_object.set_active(false);
        pager.tabs[k] = &tab_object;
    }
    if (!watch) return;
    // One control over all the lines: a line alone is too thin to be one.
    auto& picker =
        l.place<game::leaderboard_picker>(l.scene.create("leaderboardpicker", &pages), anchor,
                                          {0, columns_top + line_height * lines / 2}, {900, line_height * lines});
    picker.pager = &pager;
    picker.surface = &surface;
    picker.highlight = &lit;
    picker.watchreplay = watch;
    const Vec2 pill{900 - 2 * margin - 3 * (tab.x + gap), min_control};
    GameObject& button = l.scene.create("watchbutton", &pages);
    l.place<engine::Button>(button, anchor, {450 - margin - pill.x / 2, strip}, pill).action = [&picker] {
        picker.watch();
    };
    l.image(button, "watchback", {0.5f, 0.5f}, {0, 0}, pill, ink, 32);
    l.text(button, "watchlabel", {0.5f, 0.5f}, {0, 0}, pill, 48, white, engine::TextAlign::Center, "WATCH").bold = true;
    button.set_active(false);
    picker.watchbutton = &button;
}

void menu(Layout& l, const UiData& data, game::uimanager& ui, game::Context& ctx, engine::PointerHandler& surface) {
    GameObject& panel = l.panel(nullptr, "menupanel");
    ui.menupanel = &panel;
    // Dims the track behind the menu (under the notch too) so its white texts read at 4.5:1
    // even over the lightest tile.
    Image& scrim = l.image(panel, "scrim", {0.5f, 0.5f}, {0, 0}, {0, 0}, palette::scrim);
    scrim.stretch_x = scrim.stretch_y = true;
    const Vec2 middle{0.5f, 0.5f};
    shadowed(
        l.text(panel, "title", middle, {0, 250 - 960}, {1000, 180}, 150, white, engine::TextAlign::Center, data.title),
        8)
        .bold = true;

    // The best score and the player's name and rank.
    constexpr float best = 420 - 960;
    l.image(panel, "bestcard", middle, {0, best}, {900, 160}, card, 40);
    l.text(panel, "besttitle", middle, {-300, best - 38}, {260, 56}, min_font, ink, engine::TextAlign::Center, "BEST");
    ui.highscoretext = &l.text(panel, "highscore", middle, {-300, best + 28}, {260, 84}, 72, ink);
    ui.highscorename = &l.text(panel, "highscorename", middle, {60, best}, {440, 80}, 54, ink, engine::TextAlign::Left);
    ui.highscorerank =
        &l.text(panel, "highscorerank", middle, {350, best}, {160, 80}, 54, ink, engine::TextAlign::Right);

    leaderboard(l, panel, ui, surface, ctx.services.watchreplay);

    // The switches in the safe area's top right corner.
    constexpr float margin = 24, half = min_control / 2;
    ui.sound.musicobjects = switch_control(l, panel, "musicswitch", {-margin - half, margin + half}, "note",
                                           [] { game::soundmanager::ins()->processmusic(); });
    ui.sound.soundeffectobjects = switch_control(l, panel, "soundswitch", {-2 * margin - 3 * half, margin + half},
                                                 "speaker", [] { game::soundmanager::ins()->processsoundeffect(); });

    // The player's name: touching it opens the keyboard.
    GameObject& name = l.scene.create("namebutton", &panel);
    auto& namebutton = l.place<engine::Button>(name, middle, {130, best}, {520, min_control});
    auto& entry = name.add<game::textinput>(ctx);
    namebutton.action = [&entry] { entry.openkeyboard(); };

    // Prompts stand on the safe area's bottom.
    const Vec2 bottom{0.5f, 1};
    GameObject& start = l.panel(&panel, "startmenu");
    ui.startmenu = &start;
    shadowed(l.text(start, "tapprompt", bottom, {0, -240}, {1000, 120}, 80, white, engine::TextAlign::Center,
                    data.tapprompt));

    GameObject& restart = l.panel(&panel, "restartmenu", false);
    ui.restartmenu = &restart;
    l.text(restart, "lastscoretitle", bottom, {0, -410}, {600, 56}, 44, white, engine::TextAlign::Center, "SCORE");
    ui.lastscoretext = &shadowed(l.text(restart, "lastscore", bottom, {0, -335}, {600, 110}, 100, white));
    shadowed(l.text(restart, "tapprompt", bottom, {0, -220}, {1000, 90}, 64, white, engine::TextAlign::Center,
                    data.tapprompt));
}

void hud(Layout& l, const UiData& data, game::uimanager& ui, game::Context& ctx) {
    GameObject& panel = l.panel(nullptr, "gamepanel", false);
    ui.gamepanel = &panel;
    // Over the 3D view and under the HUD: the cover of a restart's first moments.
    Image& veil = l.image(panel, "restartveil", {0.5f, 0.5f}, {0, 0}, {0, 0}, data.currentcolor);
    veil.stretch_x = veil.stretch_y = true;
    veil.set_enabled(false);
    panel.add<game::restart_veil>(ctx).veil = &veil;
    // The score and the meter stand on the safe area's top; the camera keeps the track below them.
    ui.scoretext = &l.text(panel, "score", {0.5f, 0}, {0, 150}, {800, 170}, 150, white, engine::TextAlign::Center, "0");
    ui.scoretext->bold = true;
    shadowed(*ui.scoretext, 8);

    // The boost meter and the two glows of its warning look.
    // Soft glows fading in from both sides of the screen.
    for (int side = 0; side < 2; ++side) {
        Image& glow = l.image(panel, "boostglow", {side == 0 ? 0.0f : 1.0f, 0.5f}, {side == 0 ? 140.0f : -140.0f, 0},
                              {280, 0}, {1, 1, 1, 0});
        glow.stretch_y = true;
        glow.sprite = side == 0 ? "glow_left.png" : "glow_right.png";
        glow.set_enabled(false);
        ui.boostwarningobjects.boosterimages[side] = &glow;
    }
    GameObject& meter = ctx.scene.create("boostmeterframe", &panel);
    l.place<engine::Widget>(meter, {0.5f, 0}, {0, 290}, {640, 56});
    // An opaque track: what lies behind never shows through the empty part.
    l.image(meter, "boostmeterback", {0.5f, 0.5f}, {0, 0}, {640, 56}, palette::meter_track, 28);
    Image& fill = l.image(meter, "boostmeter", {0.5f, 0.5f}, {0, 0}, {620, 40}, palette::meter_fill, 20);
    fill.fill_method = engine::FillMethod::Horizontal;
    fill.fill_amount = 0.5f;
    ui.boostmeter = &fill;
    ui.boostwarningobjects.boostermeterobject = &meter;
    ui.boostwarningobjects.meternormal = palette::meter_fill;
    ui.boostwarningobjects.meterwarning = palette::meter_warning;

    // The countdown's digit on a dark disc, so it reads over the lightest tiles; both pop together.
    // (A radius past half the side keeps it round at every scale of the pop.)
    Image& disc = l.image(panel, "countdown", {0.5f, 0.5f}, {0, -200}, {420, 420}, palette::hint_card, 1e4f);
    disc.set_enabled(false);
    ui.counterback = &disc;
    Text& counter = shadowed(l.text(disc.object(), "countdowndigit", {0.5f, 0.5f}, {0, 0}, {600, 400}, 300, white), 12);
    counter.bold = true;
    counter.set_enabled(false);
    ui.countertext = &counter;

    // New players' hint; it shows each time the game panel does.
    GameObject& tutorial = ctx.scene.create("tutorial", &panel);
    auto& group = tutorial.add<engine::OpacityGroup>();
    l.place<engine::Widget>(tutorial, {0.5f, 1}, {0, -290}, {900, 300});
    l.image(tutorial, "tutorialcard", {0.5f, 0.5f}, {0, 0}, {760, 250}, palette::hint_card, 60);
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
    // Each reason's colour reads at 4.5:1 on the white card.
    const Color reasons[] = {{0.25f, 0.36f, 0.85f, 1}, {0.85f, 0.18f, 0.3f, 1}, {0.72f, 0.33f, 0, 1}};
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
    const Vec2 pill{760, min_control};
    l.place<engine::Button>(button, {0.5f, 1}, {0, -24 - pill.y / 2}, pill).action = [&control] { control.saveclip(); };
    l.image(button, "clippill", {0.5f, 0.5f}, {0, 0}, pill, palette::hint_card, pill.y / 2);
    control.label = &l.text(button, "cliplabel", {0.5f, 0.5f}, {0, 0}, {740, 100}, min_font, white);
}

void build_portrait_cover(game::Context& ctx) {
    Layout l{ctx.scene};
    GameObject& root = ctx.scene.create("portraitguard");
    GameObject& cover = l.panel(&root, "portraitcover", false);
    root.add<game::portrait_cover>().cover = &cover;
    // Takes every touch: nothing under the cover starts or steers a game.
    auto& blocker = cover.add<engine::Button>();
    blocker.stretch_x = blocker.stretch_y = true;
    blocker.size = {0, 0};
    Image& back = l.image(cover, "portraitback", {0.5f, 0.5f}, {0, 0}, {0, 0}, palette::cover);
    back.stretch_x = back.stretch_y = true;
    // A phone turning upright: its outline, drawn as a light body with a dark screen.
    l.image(cover, "portraitphone", {0.5f, 0.5f}, {0, -420}, {300, 520}, white, 48);
    l.image(cover, "portraitscreen", {0.5f, 0.5f}, {0, -420}, {252, 420}, palette::cover, 20);
    l.text(cover, "portraittitle", {0.5f, 0.5f}, {0, 0}, {2400, 170}, 130, white, engine::TextAlign::Center,
           "TURN IT UPRIGHT")
        .bold = true;
    l.text(cover, "portraittext", {0.5f, 0.5f}, {0, 170}, {2800, 110}, 80, white, engine::TextAlign::Center,
           "Vorla plays in portrait: turn your phone, or make the window taller.");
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
    menu(l, data.ui, ui, ctx, touch);
    hud(l, data.ui, ui, ctx);
    // Pinned to the best-score card on the restart menu after a new best.
    newbest_badge(l, *ui.restartmenu, {0.5f, 0.5f}, {250, 340 - 960}, *ui.gamepanel->get<game::newbest_watch>());

    engine::Scene& scene = ctx.scene;
    scene.set_pointer_hit_test([&scene](Vec2 point) { return engine::hit_test(scene, point); });
    return ui;
}

} // namespace vorla::scene
