/*
 * Builds fixed scenes whose content depends on the arguments alone, so that frames drawn from them
 * can be compared between runs. A track is laid row by row: a table lookup gives each lane its
 * look, and the look decides the slab's colour and which child objects stand on it. The HUD is put
 * together from images and texts that hang under a parent or directly in the scene. The functions
 * add to the scene they are given and clear nothing, so they can be combined.
 */
#include "support/sample_scenes.h"

#include <glm/gtc/quaternion.hpp>

namespace vorla::test {
namespace {

using engine::GameObject;
using engine::Mesh;
using engine::Vec2;
using engine::Vec3;

engine::MeshRenderer& add_mesh(GameObject& object, Mesh mesh, Vec3 size, engine::Color color) {
    auto& renderer = object.add<engine::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.size = size;
    renderer.own_material.color = color;
    return renderer;
}

GameObject& add_child_mesh(engine::Scene& scene, GameObject& parent, const char* name, Mesh mesh, Vec3 at, Vec3 size,
                           engine::Color color) {
    GameObject& child = scene.create(name, &parent);
    child.set_local_position(at);
    add_mesh(child, mesh, size, color);
    return child;
}

enum class Look { Plain, Booster, Spiked, Perfect, Moving, Turning, Empty };

// Chooses from a table of 13 by row and lane. Row 1 gives indices 3, 10 and 17 % 13 = 4: Spiked,
// Plain, Plain. As 3 and 13 share no factor, a lane runs through the whole table in 13 rows.
// Perfect first turns up at row 6, lane 0 (18 % 13 = 5), so a track needs seven rows to show every
// look.
Look look_of(int row, int lane) {
    static const Look pattern[] = {Look::Plain,   Look::Booster, Look::Plain,  Look::Spiked, Look::Plain,
                                   Look::Perfect, Look::Moving,  Look::Empty,  Look::Plain,  Look::Turning,
                                   Look::Plain,   Look::Spiked,  Look::Booster};
    // Without this the middle lane of the first row would be Empty, since 7 % 13 is 7.
    if (row == 0) return Look::Plain;
    return pattern[(row * 3 + lane * 7) % 13];
}

// Hangs a partly filled disc on a tile. As a child it follows the tile's position and rotation, so
// the meter of a Turning tile is turned with it.
void add_meter(engine::Scene& scene, GameObject& tile, float fill) {
    GameObject& holder = scene.create("meter", &tile);
    holder.set_local_position({0, 0.6f, -2.2f});
    auto& meter = holder.add<engine::Image>();
    meter.world_space = true;
    meter.size = {1.8f, 1.8f};
    meter.pivot = {0.5f, 1.0f};
    meter.color = pastel(255, 255, 255, 0.9f);
    meter.fill_method = engine::FillMethod::Radial;
    meter.fill_amount = fill;
    // Half of the 1.8 side, so the corners meet in a circle; change both together.
    meter.corner_radius = 0.9f; // a disc
}

void add_tile(engine::Scene& scene, int row, int lane, Look look) {
    GameObject& tile = scene.create("tile");
    // Lane 1 is the middle: lanes 0, 1 and 2 land at x = -5, 0 and 5, and row 3 at z = 30. A slab
    // 4 wide and 7 long then leaves gaps of 1 between lanes and 3 between rows.
    tile.set_position({float(lane - 1) * 5, -0.13f, float(row) * 10});
    const Vec3 slab{4, 0.6f, 7};
    switch (look) {
    case Look::Plain: add_mesh(tile, Mesh::Tile, slab, pastel(242, 238, 250)); break;
    case Look::Booster:
        add_mesh(tile, Mesh::Tile, slab, pastel(112, 200, 214));
        // For meshes centred on their position, the slab's top is at 0.3 and the arrow's underside
        // at 0.36 - 0.06 = 0.3, so it rests on the surface. The spikes follow the same sum: 0.8 -
        // 0.5.
        add_child_mesh(scene, tile, "arrow", Mesh::Arrow, {0, 0.36f, 0}, {2.2f, 0.12f, 2.2f}, pastel(255, 255, 255));
        break;
    case Look::Spiked:
        add_mesh(tile, Mesh::Tile, slab, pastel(244, 150, 150));
        for (float z : {-1.6f, 1.6f})
            add_child_mesh(scene, tile, "spikes", Mesh::Spikes, {0, 0.8f, z}, {3.2f, 1.0f, 0.8f},
                           pastel(120, 116, 140));
        break;
    case Look::Perfect:
        add_mesh(tile, Mesh::Tile, slab, pastel(255, 214, 120));
        add_child_mesh(scene, tile, "marker", Mesh::Ring, {0, 0.34f, 0}, {2.6f, 0.5f, 2.6f}, pastel(255, 255, 255));
        break;
    case Look::Moving:
        add_mesh(tile, Mesh::Tile, slab, pastel(186, 170, 242));
        add_meter(scene, tile, 0.65f);
        break;
    case Look::Turning:
        add_mesh(tile, Mesh::Tile, slab, pastel(150, 214, 160));
        tile.set_rotation(glm::angleAxis(glm::radians(20.0f), Vec3(0, 1, 0)));
        add_meter(scene, tile, 0.3f);
        break;
    // The tile object exists even here, but it has nothing to draw.
    case Look::Empty: break;
    }
}

engine::Text& add_text(engine::Scene& scene, GameObject* parent, const std::string& content, float size,
                       engine::TextAlign align) {
    GameObject& object = scene.create("text", parent);
    auto& text = object.add<engine::Text>();
    text.text = content;
    text.font_size = size;
    text.align = align;
    return text;
}

engine::Image& add_image(engine::Scene& scene, GameObject* parent, const char* name, engine::Color color) {
    auto& image = scene.create(name, parent).add<engine::Image>();
    image.color = color;
    return image;
}

} // namespace

engine::Color pastel(int r, int g, int b, float a) { return engine::rgb255(r, g, b, a); }

GameObject& add_track_camera(engine::Scene& scene, Vec3 position, float pitch) {
    GameObject& camera = scene.create("camera");
    camera.set_position(position);
    // A positive angle about +x tips the +z direction towards -y, so a larger pitch looks further
    // down.
    camera.set_rotation(glm::angleAxis(glm::radians(pitch), Vec3(1, 0, 0)));
    camera.add<engine::Camera>();
    return camera;
}

void add_track(engine::Scene& scene, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int lane = 0; lane < 3; ++lane) add_tile(scene, row, lane, look_of(row, lane));
        // Odd rows get a cube, on alternating sides: rows 1 and 5 at x = -10.5, row 3 at 10.5. The
        // outer slabs end at 7, so the cubes stand clear of them.
        if (row % 2 == 1) {
            GameObject& cube = scene.create("side");
            cube.set_position({row % 4 == 1 ? -10.5f : 10.5f, 0.6f, float(row) * 10});
            cube.set_rotation(glm::angleAxis(glm::radians(35.0f), Vec3(0, 1, 0)));
            add_mesh(cube, Mesh::Cube, {1.6f, 1.6f, 1.6f}, pastel(214, 208, 232));
        }
    }
}

GameObject& add_ball(engine::Scene& scene, Vec3 position) {
    GameObject& ball = scene.create("ball");
    ball.set_position(position);
    // The mesh has size 1, so the scale alone sets how large the ball is.
    ball.set_local_scale(Vec3(2));
    add_mesh(ball, Mesh::Ball, Vec3(1), pastel(255, 120, 160));
    return ball;
}

void add_hud(engine::Scene& scene, const std::string& sprite) {
    GameObject& backgrounds = scene.create("backgrounds");
    auto& sky = add_image(scene, &backgrounds, "background", pastel(150, 164, 226));
    sky.stretch_x = sky.stretch_y = true;
    // The image is stretched over its parent on both axes, so it needs no size of its own.
    sky.size = {0, 0};

    auto& score = add_text(scene, nullptr, "128", 150, engine::TextAlign::Center);
    score.bold = true;
    score.anchor = {0.5f, 0};
    score.offset = {0, 170};
    score.size = {600, 200};

    auto& track = add_image(scene, nullptr, "boostmeter", pastel(255, 255, 255, 0.35f));
    track.anchor = {0.5f, 0};
    track.offset = {0, 320};
    track.size = {640, 44};
    // Half the height of 44, which makes the ends round. The fill below uses the same radius so
    // that its outline matches the track's.
    track.corner_radius = 22;
    auto& fill = add_image(scene, &track.object(), "boostfill", pastel(255, 200, 90));
    fill.stretch_x = fill.stretch_y = true;
    fill.size = {0, 0};
    fill.corner_radius = 22;
    fill.fill_method = engine::FillMethod::Horizontal;
    fill.fill_amount = 0.5f;

    auto& panel = add_image(scene, nullptr, "panel", pastel(255, 255, 255, 0.8f));
    // Two alphas are in play: 0.8 belongs to the panel's own colour, 0.9 to the group on its
    // object.
    panel.object().add<engine::OpacityGroup>().alpha = 0.9f;
    panel.anchor = {0.5f, 1};
    // With anchor and pivot both at y = 1, the offset of -120 is measured from the panel's edge,
    // not its centre.
    panel.pivot = {0.5f, 1};
    panel.offset = {0, -120};
    panel.size = {900, 300};
    panel.corner_radius = 48;
    auto& best = add_text(scene, &panel.object(), "BEST  342\nG-48213", 64, engine::TextAlign::Left);
    best.stretch_x = best.stretch_y = true;
    best.size = {-120, -60};
    best.color = pastel(70, 64, 104);
    // Shares its box with the text before it; left and right alignment keep the two apart.
    auto& rank = add_text(scene, &panel.object(), "#12", 96, engine::TextAlign::Right);
    rank.bold = true;
    rank.stretch_x = rank.stretch_y = true;
    rank.size = {-120, -60};
    rank.color = pastel(236, 96, 140);
    // An empty name adds no icon object at all. The standing scene of GlRig takes this path.
    if (!sprite.empty()) {
        auto& icon = add_image(scene, &panel.object(), "icon", pastel(120, 200, 255));
        icon.sprite = sprite;
        icon.anchor = {0.5f, 0.5f};
        icon.size = {140, 140};
    }
}

} // namespace vorla::test
