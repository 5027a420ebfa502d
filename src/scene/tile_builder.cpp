// Tile templates: a slab with a look per kind, trigger volumes and the kind's behaviour.
#include "scene/scene_builder.h"

#include "engine/render.h"
#include "engine/scene.h"
#include "engine/trigger_shape.h"
#include "game/rules/collider.h"
#include "game/tiles/movingplatform.h"
#include "game/tiles/platform.h"
#include "game/tiles/platformperfect.h"
#include "game/tiles/turningplatform.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace vorla::scene {

using engine::GameObject;
using engine::Vec3;

namespace {

// The colour of the spiked tile's body, under the spikes of a turning tile's deadly half.
const engine::Color danger_plate = engine::rgb255(43, 45, 58);
// Under a tile's meter: the dark track its light bar drains over.
const engine::Color meter_track = engine::rgb255(38, 40, 62);

engine::Color shade(engine::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
engine::Color pale(engine::Color c, float f) {
    return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a};
}

GameObject& mesh_child(GameObject& parent, const char* name, engine::Mesh mesh, Vec3 size, Vec3 at,
                       engine::Color color) {
    GameObject& child = parent.scene().create(name, &parent);
    child.set_local_position(at);
    auto& r = child.add<engine::MeshRenderer>();
    r.mesh = mesh;
    r.size = size;
    r.own_material.color = color;
    return child;
}

// The slab's top is at the tile object's height, where the ball lands.
GameObject& body(GameObject& root, const TileData& t, const char* name, engine::Color color) {
    return mesh_child(root, name, engine::Mesh::Tile, t.size, {0, -t.size.y / 2, 0}, color);
}

void add_spikes(GameObject& root, const TileData& t) {
    if (t.spikes == "none") return;
    if (t.spikes == "full") {
        mesh_child(root, "spikes", engine::Mesh::Spikes, {t.size.x * 0.9f, 1.0f, t.size.z * 0.9f}, {0, 0, 0},
                   {0.85f, 0.87f, 0.9f, 1});
        return;
    }
    // Half spikes sit over the "Spiked" trigger's half of the tile, on a dark plate that tells
    // that half from the safe one at a glance.
    for (const TriggerData& trigger : t.triggers)
        if (trigger.type == "Spiked") {
            mesh_child(root, "spikeplate", engine::Mesh::Tile, {trigger.size.x, 0.08f, t.size.z * 0.96f},
                       {trigger.center.x, 0.04f, 0}, danger_plate);
            mesh_child(root, "spikes", engine::Mesh::Spikes, {trigger.size.x * 0.9f, 1.0f, t.size.z * 0.9f},
                       {trigger.center.x, 0.08f, 0}, {0.85f, 0.87f, 0.9f, 1});
        }
}

GameObject& marker(GameObject& root) {
    return mesh_child(root, "marker", engine::Mesh::Ring, {2.2f, 0.2f, 2.2f}, {0, 0.6f, 0}, {1, 0.95f, 0.55f, 1});
}

// A gauge on the tile's near end, facing the camera: a light bar draining over a dark track,
// so it reads as a meter and not as a bare light block on the tile.
engine::Image& meter(GameObject& root, const TileData& t) {
    GameObject& frame = root.scene().create("meterframe", &root);
    frame.set_local_position({0, 0.05f, -t.size.z / 2 + 0.9f});
    const engine::Vec2 size{t.size.x * 0.8f, 0.6f};
    auto& gauge = frame.add<engine::Widget>();
    gauge.world_space = true;
    gauge.size = size;
    GameObject& back = root.scene().create("meterback", &frame);
    auto& track = back.add<engine::Image>();
    track.size = size;
    track.color = meter_track;
    GameObject& m = root.scene().create("meter", &frame);
    auto& image = m.add<engine::Image>();
    image.size = size - engine::Vec2(0.24f);
    image.color = t.metercolor;
    image.fill_method = engine::FillMethod::Horizontal;
    image.fill_amount = 1;
    return image;
}

// Large and Small tiles change the ball's size: two arrows on the top, pointing out to grow
// and in to shrink, tell them apart from the rest without their colour.
void add_size_mark(GameObject& root, const TileData& t) {
    const auto changes = [&t](const char* type) {
        return std::any_of(t.triggers.begin(), t.triggers.end(),
                           [type](const TriggerData& d) { return d.type == type; });
    };
    const bool grows = changes("Large");
    if (!grows && !changes("Small")) return;
    const Vec3 size{t.size.z * 0.3f, 0.1f, t.size.x * 0.22f};
    for (const float side : {-1.0f, 1.0f}) {
        GameObject& arrow = mesh_child(root, "sizemark", engine::Mesh::Arrow, size, {side * t.size.x * 0.24f, 0.02f, 0},
                                       shade(t.color, 0.62f));
        // The arrow mesh points along +z; a quarter turn points it along +x.
        const float pointing = grows ? side : -side;
        arrow.set_local_rotation(glm::angleAxis(pointing * glm::half_pi<float>(), Vec3(0, 1, 0)));
    }
}

GameObject& effect(GameObject& root, const TileData& t) {
    GameObject& e = root.scene().create("effect", &root);
    auto& burst = e.add<engine::BurstEffect>();
    burst.color = t.effectcolor;
    burst.ring_radius = std::min(t.size.x, t.size.z) * 0.55f; // within the tile's top
    // Darker than the tile, like a ripple in its surface, so it shows on every kind.
    burst.ring_color = shade(t.color, 0.6f);
    e.set_active(false);
    return e;
}

void add_triggers(GameObject& root, const TileData& t, game::platform& tile, game::Context& ctx) {
    GameObject& fx = effect(root, t);
    for (const TriggerData& d : t.triggers) {
        GameObject& volume = root.scene().create("trigger", &root);
        volume.set_local_position(d.center);
        auto& box = engine::TriggerShape::box(volume, d.size, true);
        auto& contact = volume.add<game::collider>(ctx);
        contact.platform = &tile;
        contact.type = d.type;
        contact.soundrange = t.soundrange;
        contact.particleeffectobject = &fx;
        tile.colliders.push_back(&box);
    }
}

void build_tile(GameObject& root, const TileData& t, game::Context& ctx) {
    game::platform& tile = t.marker ? root.add<game::platformperfect>(ctx) : root.add<game::platform>(ctx);
    GameObject& look = body(root, t, "body", t.color);
    auto& animation = root.add<engine::Animation>();
    animation.target = &look;
    tile.animation = &animation;
    add_spikes(root, t);
    add_size_mark(root, t);
    if (t.arrow)
        mesh_child(root, "arrow", engine::Mesh::Arrow, {t.size.x * 0.5f, 0.1f, t.size.z * 0.5f}, {0, 0.02f, 0},
                   shade(t.color, 1.35f));
    if (t.marker) static_cast<game::platformperfect&>(tile).canvasobject = &marker(root);
    if (t.motion == Motion::Moving) {
        auto& mover = root.add<game::movingplatform>(ctx);
        // Outer lanes slide: the template's own look; the centre lane sinks: a paler one (a
        // darker one would sink into the background).
        GameObject& centre = body(root, t, "centrebody", pale(t.color, 0.45f));
        centre.set_active(false);
        mover.meshes = {&look, &centre};
        mover.meter = &meter(root, t);
    } else if (t.motion == Motion::Turning) {
        root.add<game::turningplatform>(ctx).meter = &meter(root, t);
    }
    add_triggers(root, t, tile, ctx);
}

// A recycled tile: the engine restores what build_tile placed and switched; here what else it
// set up: a full meter, and the marker a landing took away.
void reset_tile(GameObject& root) {
    if (auto* mover = root.get<game::movingplatform>(); mover && mover->meter) mover->meter->fill_amount = 1;
    if (auto* turner = root.get<game::turningplatform>(); turner && turner->meter) turner->meter->fill_amount = 1;
    if (auto* perfect = root.get<game::platformperfect>(); perfect && !perfect->canvasobject)
        perfect->canvasobject = &marker(root);
}

} // namespace

engine::ObjectTemplate tile_template(const TileData& tile, game::Context& context) {
    return {tile.name, [tile, &context](GameObject& root) { build_tile(root, tile, context); },
            [](GameObject& root) { reset_tile(root); }};
}

} // namespace vorla::scene
