/*
 * Picks and draws small scenes that make the driver build its code before a real first frame needs
 * it. warmup_pays decides from the driver whether this is worth doing, and warmup_parts_of gathers
 * a real scene to see which parts it uses. PipelineWarmer::draw fills a fresh scene through
 * build_warmup_scene and sends it through a whole Renderer, so a part meets the same passes as a
 * game frame.
 */
#include "backend/gl/pipeline_warmup.h"

#include "backend/gl/frame_contents.h"
#include "engine/render.h"
#include "engine/ui.h"

#include <epoxy/gl.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace vorla::gl {
namespace {

using engine::Vec3;

// Looks along +z, tipped 25 degrees down: at z = 6, 20 units ahead, the line of sight has dropped
// about 9.3 from its height of 8, close to the objects placed there.
void add_camera(engine::Scene& scene) {
    engine::GameObject& camera = scene.create("camera");
    camera.set_position({0, 8, -14});
    camera.set_rotation(glm::angleAxis(glm::radians(25.0f), Vec3(1, 0, 0)));
    camera.add<engine::Camera>();
}

// One of each mesh kind in front of the camera.
void add_meshes(engine::Scene& scene, float alpha) {
    for (int kind = 0; kind < mesh_kind_count; ++kind) {
        engine::GameObject& object = scene.create("mesh");
        // Kinds stand 2.5 apart, at x = -6, -3.5, -1 and so on, wider than their size of 2.
        object.set_position({float(kind) * 2.5f - 6, 0, 6});
        auto& mesh = object.add<engine::MeshRenderer>();
        mesh.mesh = engine::Mesh(kind);
        mesh.size = Vec3(2);
        mesh.own_material.color = {0.8f, 0.7f, 0.9f, alpha};
    }
}

engine::Image& add_image(engine::Scene& scene, engine::Color color, engine::Vec2 size) {
    auto& image = scene.create("image").add<engine::Image>();
    image.color = color;
    image.size = size;
    return image;
}

bool any(const MeshBuckets& buckets) {
    return std::any_of(buckets.begin(), buckets.end(), [](const auto& b) { return !b.empty(); });
}

} // namespace

bool warmup_pays(std::string_view renderer, const std::optional<std::string>& cache_disabled) {
    // Compared exactly, so "0" or an unset variable goes on to the name test.
    if (cache_disabled && (*cache_disabled == "1" || *cache_disabled == "true" || *cache_disabled == "yes"))
        return false;
    return renderer.find("llvmpipe") != std::string_view::npos || renderer.find("softpipe") != std::string_view::npos;
}

std::vector<WarmupPart> warmup_parts_of(const engine::Scene& scene) {
    FrameContents frame;
    frame.gather(scene);
    std::vector<WarmupPart> parts;
    // Backdrops and overlay are both drawn by the widget pass as screen widgets, so they share one
    // part.
    const bool screen = !frame.backdrops.empty() || !frame.overlay.empty();
    // The 3D view and what is in it are drawn only through a camera.
    if (frame.camera) {
        if (any(frame.opaque)) parts.push_back(WarmupPart::OpaqueMeshes);
        if (any(frame.blended)) parts.push_back(WarmupPart::SeeThroughMeshes);
        if (!frame.world.empty()) parts.push_back(WarmupPart::WorldWidgets);
        // A trail is drawn from the points of earlier frames: a start's first frame has none.
        if (!frame.bursts.empty()) parts.push_back(WarmupPart::Effects);
    }
    // Backdrops are drawn before the 3D view and the overlay after it. An overlay with opaque
    // meshes gives OpaqueMeshes, ScreenWidgets; a backdrop as well turns the order round.
    if (screen) parts.insert(frame.backdrops.empty() ? parts.end() : parts.begin(), WarmupPart::ScreenWidgets);
    return parts;
}

void build_warmup_scene(engine::Scene& scene, WarmupPart part) {
    add_camera(scene);
    switch (part) {
    case WarmupPart::OpaqueMeshes: add_meshes(scene, 1); break;
    case WarmupPart::SeeThroughMeshes: add_meshes(scene, 0.5f); break;
    case WarmupPart::ScreenWidgets: add_image(scene, {1, 1, 1, 0.8f}, {300, 120}).corner_radius = 24; break;
    case WarmupPart::WorldWidgets: {
        auto& marker = add_image(scene, {1, 1, 1, 0.9f}, {2, 2});
        marker.world_space = true;
        marker.object().set_position({0, 1, 6});
        break;
    }
    case WarmupPart::Effects: {
        engine::GameObject& burst = scene.create("burst");
        burst.set_position({0, 1, 6});
        burst.add<engine::BurstEffect>();
        break;
    }
    }
}

// No assets: the parts draw no text and no sprites.
PipelineWarmer::PipelineWarmer(AntiAliasing antialiasing) : renderer_({}, nullptr, antialiasing) {}

void PipelineWarmer::draw(WarmupPart part, glm::ivec2 drawable) {
    engine::Scene scene;
    build_warmup_scene(scene, part);
    renderer_.draw(scene, drawable);
    // GL may return from a draw before carrying it out; without the wait the caller could go on
    // while the driver's code is still unbuilt.
    glFinish();
}

} // namespace vorla::gl
