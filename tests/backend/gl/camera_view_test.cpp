/*
 * Checks the view and projection built from a camera object by projecting world points and looking
 * at where they land. A fixture places a camera with a given position, rotation and aspect, and
 * the tests read the result in normalised device coordinates, where the visible range of x and y
 * is -1 to 1. Together they pin the axes: +z ahead, +x right, +y up.
 */
#include "backend/gl/camera_view.h"

#include "engine/game_object.h"
#include "engine/scene.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::gl;
namespace {

// Only meaningful for points in front of the camera: behind it w is negative, and dividing by it
// would mirror the point. The check for a point behind therefore reads w itself.
glm::vec3 to_ndc(const CameraView& view, glm::vec3 world) {
    const glm::vec4 clip = view.view_projection * glm::vec4(world, 1);
    return glm::vec3(clip) / clip.w;
}

class CameraViewTest : public ::testing::Test {
protected:
    CameraView view_from(glm::vec3 position, glm::quat rotation, float aspect = 9.0f / 16) {
        engine::GameObject& object = scene.create("camera");
        object.set_position(position);
        object.set_rotation(rotation);
        return make_camera_view(object.add<engine::Camera>(), aspect);
    }
    engine::Scene scene;
};

TEST_F(CameraViewTest, UnrotatedCameraLooksDownTheTrackWithPlusXOnTheRight) {
    const CameraView view = view_from({0, 0, 0}, engine::identity_rotation);
    EXPECT_NEAR(to_ndc(view, {0, 0, 20}).x, 0, 1e-5);
    EXPECT_GT(to_ndc(view, {1, 0, 20}).x, 0.05f);
    EXPECT_GT(to_ndc(view, {0, 1, 20}).y, 0.05f);
    const float near_depth = to_ndc(view, {0, 0, 5}).z, far_depth = to_ndc(view, {0, 0, 50}).z;
    EXPECT_LT(near_depth, far_depth);
    EXPECT_LT((view.view_projection * glm::vec4(0, 0, -5, 1)).w, 0) << "behind the camera";
}

TEST_F(CameraViewTest, PositivePitchLooksDown) {
    // Turning +z by 30 degrees about +x gives a forward of about (0, -0.5, 0.87), hence downwards.
    const glm::quat pitch = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    const CameraView view = view_from({0, 10, -16}, pitch);
    const glm::vec3 ahead = glm::vec3(0, 10, -16) + view.forward * 20.0f;
    EXPECT_LT(view.forward.y, 0);
    EXPECT_NEAR(to_ndc(view, ahead).x, 0, 1e-5);
    EXPECT_NEAR(to_ndc(view, ahead).y, 0, 1e-5);
    EXPECT_GT(to_ndc(view, ahead + view.up).y, 0);
}

TEST_F(CameraViewTest, FieldOfViewIsVerticalWhateverTheAspect) {
    const CameraView portrait = view_from({0, 0, 0}, engine::identity_rotation, 0.5f);
    const CameraView landscape = view_from({0, 0, 0}, engine::identity_rotation, 2.0f);
    // Half of 60 degrees at depth 10 reaches a height of about 5.77, which must land on y = 1 for
    // both aspects.
    const glm::vec3 top_edge(0, std::tan(glm::radians(30.0f)) * 10, 10); // the default 60 degrees
    EXPECT_NEAR(to_ndc(portrait, top_edge).y, 1, 1e-4);
    EXPECT_NEAR(to_ndc(landscape, top_edge).y, 1, 1e-4);
}

} // namespace
} // namespace vorla::test
