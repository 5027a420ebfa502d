#pragma once
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <vector>

namespace vorla::gl {

inline constexpr int mesh_kind_count = 6;
inline int mesh_index(engine::Mesh mesh) { return int(mesh); }

struct MeshInstance {
    glm::mat4 model{1}; // the object's world matrix with the renderer's offset applied
    engine::Color color;
    glm::vec3 size{1};
};

using MeshBuckets = std::array<std::vector<MeshInstance>, mesh_kind_count>;

// A widget drawn in world space and the world-space widget at the top of its tree, whose
// object's position places the whole tree.
struct WorldWidget {
    const engine::Widget* widget = nullptr;
    const engine::Widget* root = nullptr;
};

// What one frame draws, gathered in a single walk over the scene's live objects (creation
// order). Vectors keep their capacity from frame to frame.
//  - backdrops: screen widgets under an object named "backgrounds" (drawn behind the 3D view);
//  - overlay: all other screen widgets (drawn on top);
//  - world: widgets that are, or sit under, a world-space widget.
// Only Image and Text widgets draw; a widget counts when its object is active in the
// hierarchy and the widget is enabled.
struct FrameContents {
    const engine::Camera* camera = nullptr;
    MeshBuckets opaque;
    MeshBuckets blended; // alpha below 1: drawn after the opaque ones, far to near
    std::vector<const engine::Widget*> backdrops;
    std::vector<const engine::Widget*> overlay;
    std::vector<WorldWidget> world;
    std::vector<const engine::TrailEffect*> trails;
    std::vector<const engine::BurstEffect*> bursts;
    // Moving objects are drawn this far between the last two fixed steps.
    float interpolation = 1;

    void gather(const engine::Scene& scene);
    // Orders the blended meshes far to near as seen from `eye`.
    void sort_blended(glm::vec3 eye);
    std::size_t mesh_count() const;

private:
    void clear();
    void add_mesh(const engine::MeshRenderer& renderer);
    void add_widget(const engine::Widget& widget);
};

// The name of the object whose subtree is drawn behind the 3D view.
inline constexpr const char* backdrop_object_name = "backgrounds";

} // namespace vorla::gl
