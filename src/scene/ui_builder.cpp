// The screens, laid out on the 1080 x 1920 reference canvas.
#include "scene/scene_builder.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/audio/soundmanager.h"
#include "game/rules/input.h"
#include "game/ui/Tutorial.h"
#include "game/ui/textinput.h"
#include "game/ui/uimanager.h"
#include "style/palette.h"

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
using palette::white;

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

    Image& image(GameObject& parent, const char* name, Vec2 anchor, Vec2 offset, Vec2 size, Color color, float radius = 0) {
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

// A switch on the menu: a pill that calls `action`, with an "on" and an "off" face.
std::array<GameObject*, 2> switch_control(Layout& l, GameObject& panel, const char* name, Vec2 offset, const char* label,
                                          std::function<void()> action) {
    GameObject& control = l.scene.create(name, &panel);
    auto& button = l.place<engine::Button>(control, {1, 0}, offset, {220, 96});
    button.action = std::move(action);
    std::array<GameObject*, 2> faces{};
    const Color looks[] = {{1, 1, 1, 0.9f}, {0, 0, 0, 0.25f}};
    for (int i = 0; i < 2; ++i) {
        GameObject& face = l.scene.create(i == 0 ? "on" : "off", &control);
        l.place<engine::Widget>(face, {0.5f, 0.5f}, {0, 0}, {220, 96});
        l.image(face, "pill", {0.5f, 0.5f}, {0, 0}, {220, 96}, looks[i], 48);
        l.text(face, "label", {0.5f, 0.5f}, {0, 0}, {200, 80}, 36, i == 0 ? ink : white, engine::TextAlign::Center,
               std::string(label) + (i == 0 ? " ON" : " OFF"));
        face.set_active(i == 0);
        faces[i] = &face;
    }
    return faces;
}

void menu(Layout& l, const UiData& data, game::uimanager& ui, game::Context& ctx) {
    GameObject& panel = l.panel(nullptr, "menupanel");
    ui.menupanel = &panel;
    // Dims the track behind the menu so its texts read.
    Image& scrim = l.image(panel, "scrim", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0.08f, 0.09f, 0.18f, 0.45f});
    scrim.stretch_x = scrim.stretch_y = true;
    l.text(panel, "title", {0.5f, 0}, {0, 230}, {1000, 200}, 170, white, engine::TextAlign::Center, data.title).bold = true;

    // The best score and the player's name and rank.
    l.image(panel, "bestcard", {0.5f, 0}, {0, 470}, {900, 170}, card, 40);
    l.text(panel, "besttitle", {0.5f, 0}, {-300, 430}, {260, 60}, 40, ink, engine::TextAlign::Center, "BEST");
    ui.highscoretext = &l.text(panel, "highscore", {0.5f, 0}, {-300, 495}, {260, 90}, 72, ink);
    ui.highscorename = &l.text(panel, "highscorename", {0.5f, 0}, {60, 470}, {440, 80}, 54, ink, engine::TextAlign::Left);
    ui.highscorerank = &l.text(panel, "highscorerank", {0.5f, 0}, {350, 470}, {160, 80}, 54, ink, engine::TextAlign::Right);

    // The leaderboard: three columns of up to 40 lines.
    l.image(panel, "leaderboardcard", {0.5f, 0}, {0, 1045}, {900, 880}, {1, 1, 1, 0.75f}, 40);
    ui.leaderboardpositiontext = &l.text(panel, "leaderboardposition", {0.5f, 0}, {-340, 1045}, {140, 840}, 19, ink, engine::TextAlign::Right);
    ui.leaderboardnametext = &l.text(panel, "leaderboardname", {0.5f, 0}, {0, 1045}, {480, 840}, 19, ink, engine::TextAlign::Left);
    ui.leaderboardscoretext = &l.text(panel, "leaderboardscore", {0.5f, 0}, {340, 1045}, {160, 840}, 19, ink, engine::TextAlign::Right);

    ui.sound.musicobjects = switch_control(l, panel, "musicswitch", {-140, 80}, "MUSIC",
                                           [] { game::soundmanager::ins()->processmusic(); });
    ui.sound.soundeffectobjects = switch_control(l, panel, "soundswitch", {-380, 80}, "SOUND",
                                                 [] { game::soundmanager::ins()->processsoundeffect(); });

    // The player's name: touching it opens the keyboard.
    GameObject& name = l.scene.create("namebutton", &panel);
    auto& namebutton = l.place<engine::Button>(name, {0.5f, 0}, {130, 470}, {520, 120});
    auto& entry = name.add<game::textinput>(ctx);
    namebutton.action = [&entry] { entry.openkeyboard(); };

    GameObject& start = l.panel(&panel, "startmenu");
    ui.startmenu = &start;
    l.text(start, "tapprompt", {0.5f, 1}, {0, -240}, {1000, 120}, 80, white, engine::TextAlign::Center, data.tapprompt);

    GameObject& restart = l.panel(&panel, "restartmenu", false);
    ui.restartmenu = &restart;
    l.text(restart, "lastscoretitle", {0.5f, 1}, {0, -400}, {600, 60}, 44, white, engine::TextAlign::Center, "SCORE");
    ui.lastscoretext = &l.text(restart, "lastscore", {0.5f, 1}, {0, -320}, {600, 110}, 100, white);
    l.text(restart, "tapprompt", {0.5f, 1}, {0, -180}, {1000, 100}, 64, white, engine::TextAlign::Center, data.tapprompt);
}

void hud(Layout& l, const UiData& data, game::uimanager& ui, game::Context& ctx) {
    GameObject& panel = l.panel(nullptr, "gamepanel", false);
    ui.gamepanel = &panel;
    ui.scoretext = &l.text(panel, "score", {0.5f, 0}, {0, 170}, {800, 170}, 150, white, engine::TextAlign::Center, "0");
    ui.scoretext->bold = true;

    // The boost meter and the two glows of its warning look.
    for (int side = 0; side < 2; ++side) {
        Image& glow = l.image(panel, "boostglow", {side == 0 ? 0.0f : 1.0f, 0.5f}, {side == 0 ? 60.0f : -60.0f, 0}, {120, 1920}, {1, 1, 1, 0});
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

    Text& counter = l.text(panel, "countdown", {0.5f, 0.5f}, {0, -200}, {600, 400}, 340, ink);
    counter.bold = true;
    counter.set_enabled(false);
    ui.countertext = &counter;

    // New players' hint; it shows each time the game panel does.
    GameObject& tutorial = ctx.scene.create("tutorial", &panel);
    auto& group = tutorial.add<engine::OpacityGroup>();
    l.place<engine::Widget>(tutorial, {0.5f, 1}, {0, -420}, {900, 300});
    l.image(tutorial, "tutorialcard", {0.5f, 0.5f}, {0, 0}, {760, 200}, {0, 0, 0, 0.35f}, 60);
    l.text(tutorial, "tutorialtext", {0.5f, 0.5f}, {0, -30}, {740, 90}, 64, white, engine::TextAlign::Center, data.tutorialtext);
    l.text(tutorial, "tutorialarrows", {0.5f, 0.5f}, {0, 50}, {740, 70}, 60, white, engine::TextAlign::Center, "<   >");
    tutorial.add<game::Tutorial>(ctx).canvasGroup = &group;

    // The end card, one fail image per reason.
    GameObject& end = ctx.scene.create("endcard", &panel);
    l.place<engine::Widget>(end, {0.5f, 0.5f}, {0, 0}, {860, 420});
    end.set_active(false);
    l.image(end, "endcardback", {0.5f, 0.5f}, {0, 0}, {860, 420}, card, 60);
    const Color reasons[] = {{0.35f, 0.45f, 0.95f, 1}, {0.9f, 0.25f, 0.35f, 1}, {0.95f, 0.6f, 0.15f, 1}};
    for (int i = 0; i < 3; ++i) {
        GameObject& fail = ctx.scene.create("failimage", &end);
        l.place<engine::Widget>(fail, {0.5f, 0.5f}, {0, 0}, {860, 420});
        l.image(fail, "failmark", {0.5f, 0.5f}, {0, -70}, {140, 140}, reasons[i], 70);
        l.text(fail, "failtext", {0.5f, 0.5f}, {0, 90}, {800, 130}, 110, reasons[i], engine::TextAlign::Center, data.failtexts[i]).bold = true;
        fail.set_active(false);
        ui.endgamepanel.failimages[i] = &fail;
    }
    ui.endgamepanel.endgame = &end;
}

} // namespace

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

    engine::Scene& scene = ctx.scene;
    scene.set_pointer_hit_test([&scene](Vec2 point) { return engine::hit_test(scene, point); });
    return ui;
}

} // namespace vorla::scene
