/*
 * Sorts the live scene into the lists that a frame is drawn from. gather() empties them and takes
 * the scene's interpolation before the walk, since add_mesh() bakes it into each model matrix. The
 * lists hold bare pointers to components, so they must not be used after a listed component is
 * gone. Blended meshes stay in walk order until sort_blended() is given the eye position.
 */
#include "backend/gl/frame_contents.h"

#include "engine/game_object.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace vorla::gl {
namespace {

// Colours a little below 1 are rounding noise from tweens, not a wish for blending.
constexpr float opaque_alpha = 0.999f;
// A mesh below this alpha is skipped altogether; from here up to opaque_alpha it is blended.
constexpr float invisible_alpha = 0.002f;

bool is_drawable_widget(const engine::Component& c) {
    return dynamic_cast<const engine::Image*>(&c) || dynamic_cast<const engine::Text*>(&c);
}

bool under_backdrop(const engine::GameObject& object) {
    for (const engine::GameObject* o = &object; o; o = o->parent())
        if (o->name() == backdrop_object_name) return true;
    return false;
}

// The topmost world-space widget at or above the widget, or null for a screen widget.
const engine::Widget* world_root(const engine::Widget& widget) {
    // root is overwritten on the way up, so the outermost world-space widget wins and a nested one
    // is placed by it.
    const engine::Widget* root = widget.world_space ? &widget : nullptr;
    for (const engine::GameObject* o = widget.object().parent(); o; o = o->parent())
        if (const auto* w = o->get<engine::Widget>(); w && w->world_space) root = w;
    return root;
}

// A matrix that squashes a whole axis to nothing draws nothing (and has no normal matrix).
bool is_flat(const glm::mat4& m) { return std::abs(glm::determinant(glm::mat3(m))) < 1e-12f; }

} // namespace

void FrameContents::clear() {
    camera = nullptr;
    for (auto& bucket : opaque) bucket.clear();
    for (auto& bucket : blended) bucket.clear();
    backdrops.clear();
    overlay.clear();
    world.clear();
    trails.clear();
    bursts.clear();
}

void FrameContents::gather(const engine::Scene& scene) {
    clear();
    interpolation = scene.interpolation();
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !object->active_in_hierarchy()) continue;
        for (const auto& component : object->components()) {
            const engine::Component& c = *component;
            if (!c.enabled()) continue;
            if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(&c)) add_mesh(*mesh);
            else if (const auto* cam = dynamic_cast<const engine::Camera*>(&c)) camera = camera ? camera : cam;
            else if (const auto* trail = dynamic_cast<const engine::TrailEffect*>(&c)) trails.push_back(trail);
            else if (const auto* burst = dynamic_cast<const engine::BurstEffect*>(&c)) bursts.push_back(burst);
            else if (is_drawable_widget(c)) add_widget(dynamic_cast<const engine::Widget&>(c));
        }
    }
}

void FrameContents::add_mesh(const engine::MeshRenderer& renderer) {
    const engine::Material& material = renderer.material ? *renderer.material : renderer.own_material;
    if (material.color.a < invisible_alpha) return;
    MeshInstance instance;
    // The offset is applied on the object's side of the matrix, so it turns and scales with the
    // object.
    instance.model = glm::translate(renderer.object().interpolated_matrix(interpolation), renderer.offset);
    instance.color = material.color;
    instance.size = renderer.size;
    // size is not part of the model matrix, so a zero in it needs a check of its own.
    if (is_flat(instance.model) || renderer.size.x * renderer.size.y * renderer.size.z == 0) return;
    // An alpha of 0.9995 counts as opaque, 0.99 as blended.
    auto& buckets = material.color.a < opaque_alpha ? blended : opaque;
    buckets[mesh_index(renderer.mesh)].push_back(instance);
}

void FrameContents::add_widget(const engine::Widget& widget) {
    // This test comes before the backdrop one, so a world-space widget under the backdrop object
    // still goes to world.
    if (const engine::Widget* root = world_root(widget)) {
        world.push_back({&widget, root});
        return;
    }
    (under_backdrop(widget.object()) ? backdrops : overlay).push_back(&widget);
}

void FrameContents::sort_blended(glm::vec3 eye) {
    auto distance = [eye](const MeshInstance& m) { return glm::length(glm::vec3(m.model[3]) - eye); };
    // Each mesh kind is sorted by itself. The stable sort keeps meshes at equal distance in walk
    // order, so they do not swap places from frame to frame.
    for (auto& bucket : blended)
        std::stable_sort(bucket.begin(), bucket.end(),
                         [&](const MeshInstance& a, const MeshInstance& b) { return distance(a) > distance(b); });
}

std::size_t FrameContents::mesh_count() const {
    std::size_t n = 0;
    for (const auto& bucket : opaque) n += bucket.size();
    for (const auto& bucket : blended) n += bucket.size();
    return n;
}

} // namespace vorla::gl
