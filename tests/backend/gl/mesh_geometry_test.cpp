#include "backend/gl/mesh_geometry.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace vorla::test {
using namespace vorla::gl;
namespace {

using engine::Mesh;
using glm::vec3;

struct Bounds {
    vec3 min{1e9f}, max{-1e9f};
};

Bounds bounds_of(const MeshGeometry& m, vec3 size) {
    Bounds b;
    for (const MeshVertex& v : m.vertices) {
        const vec3 p = place_vertex(m, v, size);
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

const Mesh all_meshes[] = {Mesh::Tile, Mesh::Ball, Mesh::Spikes, Mesh::Arrow, Mesh::Ring, Mesh::Cube};

TEST(MeshGeometry, EveryMeshIsWellFormed) {
    for (Mesh mesh : all_meshes) {
        SCOPED_TRACE(int(mesh));
        const MeshGeometry m = build_mesh(mesh);
        ASSERT_FALSE(m.indices.empty());
        EXPECT_EQ(m.indices.size() % 3, 0u);
        for (std::uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1, 1e-4);
    }
}

struct ExtentCase {
    Mesh mesh;
    vec3 size;
    vec3 half_extent;
};

// Meshes fill the box of their size (the ring is flat: its tube is a fifth of the size thick;
// spikes on a deep tile keep round cones 0.9 deep).
TEST(MeshGeometry, MeshesFillTheBoxOfTheirSize) {
    const ExtentCase cases[] = {
        {Mesh::Tile, {4, 0.6f, 7}, {2, 0.3f, 3.5f}},
        {Mesh::Tile, {0.2f, 0.05f, 0.3f}, {0.1f, 0.025f, 0.15f}},
        {Mesh::Ball, {2, 2, 2}, {1, 1, 1}},
        {Mesh::Spikes, {3.2f, 1, 0.8f}, {1.6f, 0.5f, 0.4f}},
        {Mesh::Spikes, {3.6f, 1, 7.2f}, {1.8f, 0.5f, 0.45f}},
        {Mesh::Arrow, {2, 0.1f, 2}, {1, 0.05f, 1}},
        {Mesh::Ring, {2, 1, 2}, {1, 0.1f, 1}},
        {Mesh::Cube, {1, 2, 3}, {0.5f, 1, 1.5f}},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(int(c.mesh));
        const Bounds b = bounds_of(build_mesh(c.mesh), c.size);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(b.max[axis], c.half_extent[axis], 1e-4) << "axis " << axis;
            EXPECT_NEAR(b.min[axis], -c.half_extent[axis], 1e-4) << "axis " << axis;
        }
    }
}

// A long tile keeps round corners of 0.35 world units instead of stretched ones.
TEST(MeshGeometry, TileCornersKeepTheirRadiusAtAnySize) {
    const MeshGeometry tile = build_mesh(Mesh::Tile);
    for (vec3 size : {vec3(4, 0.6f, 7), vec3(12, 1, 3)}) {
        const vec3 half = size / 2.0f;
        const glm::vec2 corner_centre(half.x - 0.35f, half.z - 0.35f);
        float farthest = 0;
        for (const MeshVertex& v : tile.vertices) {
            const vec3 p = glm::abs(place_vertex(tile, v, size));
            if (p.x > corner_centre.x && p.z > corner_centre.y)
                farthest = std::max(farthest, glm::length(glm::vec2(p.x, p.z) - corner_centre));
        }
        EXPECT_NEAR(farthest, 0.35f, 1e-4);
    }
}

// Seen from outside, the faces of the convex shapes wind counter-clockwise.
TEST(MeshGeometry, ConvexShapesFaceOutwards) {
    for (Mesh mesh : {Mesh::Tile, Mesh::Ball, Mesh::Cube}) {
        SCOPED_TRACE(int(mesh));
        const MeshGeometry m = build_mesh(mesh);
        const vec3 size(4, 0.6f, 7);
        int inward = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const vec3 a = place_vertex(m, m.vertices[m.indices[i]], size);
            const vec3 b = place_vertex(m, m.vertices[m.indices[i + 1]], size);
            const vec3 c = place_vertex(m, m.vertices[m.indices[i + 2]], size);
            const vec3 face = glm::cross(b - a, c - a);
            if (glm::length(face) < 1e-8f) continue;
            inward += glm::dot(face, (a + b + c) / 3.0f) <= 0 ? 1 : 0;
        }
        EXPECT_EQ(inward, 0);
    }
}

// The renderer leaves out what lies outside the view by this reach: no vertex may land past
// it, at any size, and the spikes' cones (0.9 deep in world units) reach past a thin size.
TEST(MeshGeometry, ReachBoundsEveryVertexAtAnySize) {
    const vec3 sizes[] = {vec3(4, 0.6f, 7), vec3(0.2f, 0.05f, 0.3f), vec3(3, 1, 0.1f), vec3(-2, 1, 1)};
    for (Mesh mesh : all_meshes) {
        const MeshGeometry m = build_mesh(mesh);
        const MeshReach reach = mesh_reach(m);
        for (const vec3& size : sizes) {
            vec3 furthest(0);
            for (const MeshVertex& v : m.vertices) furthest = glm::max(furthest, glm::abs(place_vertex(m, v, size)));
            const vec3 bound = reach.at(size);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_LE(furthest[axis], bound[axis] + 1e-5f) << int(mesh) << " axis " << axis << " size " << size.x;
        }
    }
    EXPECT_GE(mesh_reach(build_mesh(Mesh::Spikes)).at(vec3(3, 1, 0.1f)).z, 0.45f);
}

} // namespace
} // namespace vorla::test
