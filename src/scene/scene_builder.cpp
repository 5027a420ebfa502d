#include "scene/scene_builder.h"

#include "engine/audio.h"
#include "engine/render.h"
#include "engine/trigger_shape.h"
#include "game/audio/soundmanager.h"
#include "game/ball/ball.h"
#include "game/ball/camerafollow.h"
#include "game/capture/recordmanager.h"
#include "game/rules/manager.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/databasemanager.h"
#include "game/tiles/platform.h"
#include "game/track/mapgenerator.h"
#include "game/ui/uimanager.h"

#include <glm/gtc/quaternion.hpp>

namespace vorla::scene {

using engine::GameObject;
using engine::Vec3;

namespace {

game::platformobjectsdata chance_entry(const ChanceData& d) {
    game::platformobjectsdata e;
    e.platformname = d.platformname;
    e.chance = d.chance;
    e.change = d.change;
    e.requiredscore = d.requiredscore;
    return e;
}

// The active flag is set after the effect is added, so an inactive trail is complete and only
// needs switching on.
GameObject& trail(GameObject& parent, const char* name, engine::Color color, bool active) {
    GameObject& t = parent.scene().create(name, &parent);
    t.add<engine::TrailEffect>().color = color;
    t.set_active(active);
    return t;
}

// Resting tiles' tops lie this far below the ball's rest height (a tile's arrival drop ends here).
constexpr float tile_top = -0.13f;

game::ball& build_ball(const SceneData& data, game::Context& ctx) {
    engine::Scene& scene = ctx.scene;
    GameObject& root = scene.create("ball");
    root.set_local_scale(Vec3(data.ball.scale));
    auto& b = root.add<game::ball>(ctx);

    // The foot sits on the tiles' top, below the ball's rest height.
    GameObject& pivot = scene.create("squash", &root);
    pivot.set_local_position({0, tile_top / data.ball.scale, 0});
    b.squash_pivot = &pivot;
    b.footdrop = tile_top;
    GameObject& body = scene.create("body", &pivot);
    body.set_local_position({0, data.ball.radius, 0});
    auto& renderer = body.add<engine::MeshRenderer>();
    renderer.mesh = engine::Mesh::Ball;
    renderer.size = Vec3(data.ball.radius * 2);
    b.ballrenderer = &renderer;
    b.ballmaterial = &renderer.own_material;
    b.balltransform = &body;
    b.ballcolors = data.ball.ballcolors;
    b.particleobjects = {&trail(root, "trail", data.ball.trailcolors[0], true),
                         &trail(root, "boosttrail", data.ball.trailcolors[1], false)};
    b.contact = &engine::TriggerShape::sphere(root, data.ball.contactradius, false);
    return b;
}

game::camerafollow& build_camera(const SceneData& data, game::Context& ctx, GameObject& player) {
    GameObject& cam = ctx.scene.create("camera");
    auto& camera = cam.add<engine::Camera>();
    camera.field_of_view = data.camera.fieldofview;
    camera.fit_aspect = 9.0f / 16; // the track's width on a 9:16 screen is kept on taller ones
    // Nothing of the game comes this near in play (the ball is 28 away, the nearest tile in
    // view 19); only tiles dropping in past the camera as it glides back after a reset do.
    camera.near_fade = 10;
    const Vec3 offset = data.camera.offsetposition;
    cam.set_position({0, offset.y, offset.z});
    // Looking down the track (+z), tilted down by the pitch.
    cam.set_rotation(glm::angleAxis(glm::radians(data.camera.pitch), Vec3(1, 0, 0)));
    auto& follow = cam.add<game::camerafollow>(ctx);
    follow.player = &player;
    follow.positionease = data.camera.positionease;
    follow.offsetposition = offset;
    follow.playerposition = player.position();
    return follow;
}

game::mapgenerator& build_track(const SceneData& data, game::Context& ctx) {
    GameObject& root = ctx.scene.create("mapgenerator");
    auto& map = root.add<game::mapgenerator>(ctx);
    map.platformcount = data.mapgenerator.platformcount;
    for (const auto& d : data.mapgenerator.normalplatformobjects) map.normalplatformobjects.push_back(chance_entry(d));
    for (const auto& d : data.mapgenerator.allplatformobjects) map.allplatformobjects.push_back(chance_entry(d));
    for (const auto& tile : data.mapgenerator.platformobjects) map.platformobjects.push_back(tile_template(tile, ctx));

    // The start row: plain tiles already at rest, at z = 0. The ball waits on it before the
    // first hop and never comes down on it, so its triggers are off: a landing volume at the
    // tile's top would take the resting ball for a landing.
    game::platformdata start;
    for (int lane = 0; lane < 3; ++lane) {
        const Vec3 at((lane - 1) * data.manager.platformxdistance, tile_top, 0);
        GameObject& tile = ctx.scene.instantiate(map.platformobjects[0], at, engine::identity_rotation, &root);
        for (engine::TriggerShape* trigger : tile.get<game::platform>()->colliders) trigger->set_enabled(false);
        start.subplatforms.push_back(&tile);
    }
    map.platforms.push_back(start);
    return map;
}

game::manager& build_manager(const SceneData& data, game::Context& ctx) {
    auto& m = ctx.scene.create("manager").add<game::manager>(ctx);
    m.platformzdistance = data.manager.platformzdistance;
    m.platformxdistance = data.manager.platformxdistance;
    m.jumpseconds = data.manager.jumpseconds;
    m.dragsensitivity = data.manager.dragsensitivity;
    m.platformsizeduration = data.manager.platformsizeduration;
    m.scenehash = data.tunables_hash;
    return m;
}

// The sound controller plays effects through the source on its own object, which is also
// the one the effects switch turns off; the two music sources loop together.
void build_sound(const SceneData& data, game::Context& ctx) {
    GameObject& root = ctx.scene.create("soundmanager");
    engine::AudioDevice* device = ctx.services.audio;
    // Without an audio device the controller still exists but its effects pointer is null.
    engine::AudioSource* effects = device ? &root.add<engine::AudioSource>(*device) : nullptr;
    auto& sound = root.add<game::soundmanager>(ctx);
    sound.soundeffect = effects;
    GameObject& music = ctx.scene.create("music");
    sound.musicobject = &music;
    // The objects above are made either way, so the controller and its music object can be found
    // on a silent machine; only loading and the music sources are skipped.
    if (!device) return;
    // Loaded in the order of the data, so a sound's position in the list is the same in both.
    for (const std::string& file : data.sound.sounds) sound.sounds.push_back(device->load(file));
    for (int i = 0; i < 2; ++i) {
        // Both sources sit under the music object, apart from the effects source, so music can be
        // switched without touching effects.
        auto& source = ctx.scene.create(i == 0 ? "musicpad" : "musicarp", &music).add<engine::AudioSource>(*device);
        source.clip = device->load(data.sound.music[i]);
        source.loop = true;
        source.play_on_start = true;
        sound.music[i] = &source;
    }
}

void build_services(const SceneData& data, game::Context& ctx) {
    ctx.scene.create("AnalyticsManager").add<game::AnalyticsManager>(ctx).appName = data.services.appName;
    ctx.scene.create("databasemanager").add<game::databasemanager>(ctx);
    auto& adverts = ctx.scene.create("AdManager").add<game::AdManager>(ctx);
    adverts.appIds = data.services.appIds;
    adverts.adUnitIds = data.services.adUnitIds;
}

} // namespace

BuiltScene build_scene(const SceneData& data, game::Context& ctx) {
    engine::Scene::Build build(ctx.scene);
    BuiltScene built;
    // The screen controller comes first: its creation wipes the store on a first launch,
    // before anything else can read it.
    built.uimanager = &build_ui(data, ctx);
    built.manager = &build_manager(data, ctx);
    build_sound(data, ctx);
    build_services(data, ctx);
    built.mapgenerator = &build_track(data, ctx);
    built.ball = &build_ball(data, ctx);
    built.camera = &build_camera(data, ctx, built.ball->object());
    built.manager->ball = built.ball;
    built.manager->mapgenerator = built.mapgenerator;
    built.manager->cam = &built.camera->object();
    built.touchsurface = ctx.scene.find("touchsurface");
    if (data.capture.enabled)
        built.recorder =
            &ctx.scene.create("recordmanager")
                 .add<game::recordmanager>(
                     ctx, ctx.services.capture,
                     game::captureshape{data.capture.budgetbytes, data.capture.everyframes, data.capture.clipseconds});
    if (built.recorder && ctx.services.clips) build_clip_control(data, ctx, *built.uimanager, *built.recorder);
    build_portrait_cover(ctx);
    return built;
}

} // namespace vorla::scene
