/*
 * Checks how a scene is sorted into the lists a frame is drawn from: meshes by kind and by opaque
 * or blended pass, widgets by layer, plus the camera and the trails. Each test builds a small
 * scene, calls gather once and reads the lists. Objects that are disabled, inactive, destroyed or
 * without visible extent must not reach them. Sorting blended meshes is a separate step after
 * gathering, because it needs the viewer's position.
 */
#include "backend/gl/frame_contents.h"

#include "engine/game_object.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::gl;
namespace {

using engine::GameObject;

class FrameContentsTest : public ::testing::Test {
protected:
    // Alpha is set on the renderer's own material, which counts only while no other material is
    // assigned.
    engine::MeshRenderer& mesh(engine::Mesh kind, float alpha = 1, GameObject* parent = nullptr) {
        auto& r = scene.create("mesh", parent).add<engine::MeshRenderer>();
        r.mesh = kind;
        r.own_material.color.a = alpha;
        return r;
    }
    engine::Scene scene;
    FrameContents frame;
};

TEST_F(FrameContentsTest, MeshesGoToTheirKindAndPass) {
    mesh(engine::Mesh::Tile);
    mesh(engine::Mesh::Tile);
    mesh(engine::Mesh::Ball, 0.5f);
    // The renderer is given a pointer, so this material must live until gather has read it. Its
    // alpha of 0.4 sends the ring to the blended pass although the ring's own alpha is 1.
    engine::Material shared{{1, 1, 1, 0.4f}};
    mesh(engine::Mesh::Ring).material = &shared; // an assigned material wins over its own
    mesh(engine::Mesh::Cube, 0);                 // faded out completely
    mesh(engine::Mesh::Cube).set_enabled(false);
    // A scale or size of 0 along one axis is enough to leave a mesh out.
    mesh(engine::Mesh::Cube).object().set_local_scale({1, 0, 1});
    mesh(engine::Mesh::Cube).size = {1, 1, 0};
    frame.gather(scene);
    EXPECT_EQ(frame.opaque[mesh_index(engine::Mesh::Tile)].size(), 2u);
    EXPECT_EQ(frame.blended[mesh_index(engine::Mesh::Ball)].size(), 1u);
    EXPECT_EQ(frame.blended[mesh_index(engine::Mesh::Ring)].size(), 1u);
    // Two tiles, the ball and the ring; none of the four cubes counts.
    EXPECT_EQ(frame.mesh_count(), 4u);
}

TEST_F(FrameContentsTest, OffsetMovesTheMeshInItsObjectsSpace) {
    auto& r = mesh(engine::Mesh::Cube);
    r.object().set_position({10, 0, 0});
    r.object().set_local_scale(engine::Vec3(2));
    r.offset = {0, 1, 0};
    frame.gather(scene);
    // Column 3 of the model matrix is the translation. The offset is scaled with the object before
    // it is moved: (0, 1, 0) * 2 + (10, 0, 0).
    const glm::vec3 at(frame.opaque[mesh_index(engine::Mesh::Cube)][0].model[3]);
    EXPECT_EQ(at, glm::vec3(10, 2, 0));
}

TEST_F(FrameContentsTest, BlendedMeshesSortFarToNear) {
    for (float z : {5.0f, 30.0f, 10.0f}) mesh(engine::Mesh::Ball, 0.5f).object().set_position({0, 0, z});
    frame.gather(scene);
    // Blending needs what lies behind to be drawn first, so from the origin the order becomes 30,
    // 10, 5.
    frame.sort_blended({0, 0, 0});
    const auto& balls = frame.blended[mesh_index(engine::Mesh::Ball)];
    ASSERT_EQ(balls.size(), 3u);
    EXPECT_EQ(balls[0].model[3].z, 30);
    EXPECT_EQ(balls[2].model[3].z, 5);
}

TEST_F(FrameContentsTest, FirstActiveCameraWins) {
    GameObject& off = scene.create("off");
    off.add<engine::Camera>();
    off.set_active(false);
    auto& disabled = scene.create("disabled").add<engine::Camera>();
    disabled.set_enabled(false);
    auto& first = scene.create("first").add<engine::Camera>();
    scene.create("second").add<engine::Camera>();
    // An inactive object and a disabled component are both passed over; creation order decides
    // between the other two.
    frame.gather(scene);
    EXPECT_EQ(frame.camera, &first);
}

TEST_F(FrameContentsTest, WidgetsSortIntoBackdropOverlayAndWorld) {
    GameObject& backgrounds = scene.create("backgrounds");
    auto& sky = scene.create("sky", &backgrounds).add<engine::Image>();
    // Two levels below the backgrounds object, so the whole chain of parents counts, not just the
    // direct one.
    auto& deep = scene.create("deep", &scene.create("group", &backgrounds)).add<engine::Text>();
    auto& score = scene.create("score").add<engine::Text>();
    scene.create("button").add<engine::Button>(); // a touch area, nothing to draw
    GameObject& tile = scene.create("tile");
    auto& canvas = scene.create("canvas", &tile).add<engine::Widget>();
    // Set on the canvas only: the meter below it becomes a world widget through this ancestor,
    // which is recorded as its root. The marker sets the flag itself and is its own root.
    canvas.world_space = true;
    auto& meter = scene.create("meter", &canvas.object()).add<engine::Image>();
    auto& marker = scene.create("marker", &tile).add<engine::Image>();
    marker.world_space = true;
    scene.create("hidden").add<engine::Image>().set_enabled(false);
    frame.gather(scene);
    EXPECT_EQ(frame.backdrops, (std::vector<const engine::Widget*>{&sky, &deep}));
    EXPECT_EQ(frame.overlay, (std::vector<const engine::Widget*>{&score}));
    // The canvas is a plain widget with nothing to draw, so only the meter and the marker are
    // listed.
    ASSERT_EQ(frame.world.size(), 2u);
    EXPECT_EQ(frame.world[0].widget, &meter);
    EXPECT_EQ(frame.world[0].root, &canvas);
    EXPECT_EQ(frame.world[1].widget, &marker);
    EXPECT_EQ(frame.world[1].root, &marker);
}

TEST_F(FrameContentsTest, DestroyedObjectsAreLeftOut) {
    auto& r = mesh(engine::Mesh::Tile);
    scene.create("trail", &r.object()).add<engine::TrailEffect>();
    // Gathering follows at once, with no end_of_frame between, so a destroyed object must already
    // be skipped, and the trail on its child with it.
    scene.destroy(r.object());
    frame.gather(scene);
    EXPECT_EQ(frame.mesh_count(), 0u);
    EXPECT_TRUE(frame.trails.empty());
}

} // namespace
} // namespace vorla::test
