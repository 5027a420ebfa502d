#pragma once
#include "engine/render.h"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace vorla::gl {

// A vertex of a mesh that adapts to its MeshRenderer's size: it lands at
//   anchor * size + round * k,  k = min(1, smallest of size / round_span)
// so rounded edges keep their radius in world units whatever the size (a long tile keeps
// round corners instead of stretched ones) and shrink only when the size leaves no room.
struct MeshVertex {
    glm::vec3 anchor{0}; // fraction of the size, -0.5 .. 0.5
    glm::vec3 round{0};  // world units
    glm::vec3 normal{0, 1, 0};
};

struct MeshGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices; // triangles, counter-clockwise seen from outside
    glm::vec3 round_span{1e-3f};
    // Shapes built from fractions of the size (sphere, cones) have normals that bend when
    // the size is not uniform; rounded shapes keep theirs.
    bool size_scales_normals = true;
};

// The shapes, each filling the box -size/2 .. size/2 unless said otherwise:
//  Tile   a slab with round corners (0.35) and a softly bevelled top edge (0.1);
//  Ball   a sphere;
//  Spikes four cones in a row along x, bases at the bottom, tips at the top, each a quarter
//         of the width wide and 0.9 deep (less when the size is thinner), so they stay
//         round on a deep tile;
//  Arrow  a chevron pointing to +z, extruded along y;
//  Ring   a flat torus in the xz plane, tube 0.2 of the size thick (y from -0.1 to 0.1);
//  Cube   a box.
MeshGeometry build_mesh(engine::Mesh mesh);

// Where a vertex lands for a mesh size (the same sum the vertex shader does).
glm::vec3 place_vertex(const MeshGeometry& mesh, const MeshVertex& vertex, glm::vec3 size);

// How far a mesh's vertices may reach from its middle along each axis, as a share of the
// size plus world units: at most `share * |size| + units` for any size. Spikes on a thin
// tile, whose cones keep their depth in world units, reach past half their size.
struct MeshReach {
    glm::vec3 share{0};
    glm::vec3 units{0};
    glm::vec3 at(glm::vec3 size) const { return share * glm::abs(size) + units; }
};
MeshReach mesh_reach(const MeshGeometry& mesh);

} // namespace vorla::gl
