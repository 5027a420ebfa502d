/*
 * Builds the vertex and index lists of the engine's meshes, in a form that can be fitted to any
 * size later. build_mesh() picks one shape builder and then runs orient_outwards(), so a builder
 * may emit triangles in either winding but must give normals that point outwards. The builders
 * append to one MeshGeometry through shared helpers for vertices, quads, bands and fans, passing
 * 16-bit indices between them. place_vertex() turns a stored vertex into a position for a size,
 * and mesh_reach() bounds those positions.
 */
#include "backend/gl/mesh_geometry.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace vorla::gl {
namespace {

using glm::vec2;
using glm::vec3;

constexpr float tau = glm::two_pi<float>();
constexpr float tile_corner = 0.35f;
// Must stay below tile_corner: the bevel ends at a radius of tile_corner - tile_bevel, 0.25 here.
constexpr float tile_bevel = 0.1f;
constexpr float spike_radius = 0.45f;

// Returns the new vertex's index. Normals may come in any length but zero. Indices are 16-bit, so
// a mesh can address at most 65536 vertices.
std::uint16_t add_vertex(MeshGeometry& m, vec3 anchor, vec3 round, vec3 normal) {
    m.vertices.push_back({anchor, round, glm::normalize(normal)});
    return std::uint16_t(m.vertices.size() - 1);
}

void add_triangle(MeshGeometry& m, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// The corners must follow each other around the quad, as it is split along the diagonal from a to
// c.
void add_quad(MeshGeometry& m, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    add_triangle(m, a, b, c);
    add_triangle(m, a, c, d);
}

// Builders need not care about winding: each triangle is turned to face where its
// vertex normals point.
void orient_outwards(MeshGeometry& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        // Anchors alone would not do, since the points of one tile corner share an anchor. At size
        // 1 the round parts count in full: the tile needs 0.7 of room and the spikes 0.9.
        const vec3 pa = place_vertex(m, a, vec3(1)), pb = place_vertex(m, b, vec3(1)), pc = place_vertex(m, c, vec3(1));
        const vec3 face = glm::cross(pb - pa, pc - pa);
        // Swapping two indices reverses the winding. The sum of the three normals stands for the
        // whole face where they differ, as on curved shapes.
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

// Joins two rings of equal length into a band of quads, closed around.
void add_band(MeshGeometry& m, std::uint16_t first_a, std::uint16_t first_b, int count) {
    for (int j = 0; j < count; ++j) {
        // The last point joins back to the first: with 24 points, j = 23 gives k = 0.
        const int k = (j + 1) % count;
        add_quad(m, std::uint16_t(first_a + j), std::uint16_t(first_a + k), std::uint16_t(first_b + k),
                 std::uint16_t(first_b + j));
    }
}

// Closes around like add_band(), so `first` must start a full ring of `count` consecutive
// vertices.
void add_fan(MeshGeometry& m, std::uint16_t centre, std::uint16_t first, int count) {
    for (int j = 0; j < count; ++j)
        add_triangle(m, centre, std::uint16_t(first + j), std::uint16_t(first + (j + 1) % count));
}

// The two are kept apart because sign becomes a share of the size, while dir is multiplied by a
// radius in world units.
struct OutlinePoint {
    vec2 sign; // which corner, in x and z
    vec2 dir;  // outward direction
};

// Four quarter circles; the straight edges appear between neighbouring corners.
std::vector<OutlinePoint> rounded_outline(int steps) {
    // The order follows the quarter turns: corner 0 covers 0 to 90 degrees, where x and z are both
    // positive.
    const std::array<vec2, 4> corners{vec2(1, 1), vec2(-1, 1), vec2(-1, -1), vec2(1, -1)};
    std::vector<OutlinePoint> outline;
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= steps; ++s) {
            // Both ends of each quarter are included. With 5 steps, the last point of corner 0 and
            // the first of corner 1 both point at 90 degrees but belong to different corners, so
            // the line between them is the straight edge. That makes 4 * 6 = 24 points.
            const float angle = (float(c) + float(s) / float(steps)) * tau / 4;
            outline.push_back({corners[c], vec2(std::cos(angle), std::sin(angle))});
        }
    return outline;
}

// One ring of the slab's outline: at the bottom (side -1) or top (side +1) of the size,
// `lift` off it, with a horizontal radius; `angle` is the bevel's profile angle (0 for the
// upright wall, a quarter turn for the top face).
struct TileRing {
    float side = 1;
    float lift = 0;
    float radius = tile_corner;
    float angle = 0;
    bool facing_down = false;
};

std::uint16_t add_tile_ring(MeshGeometry& m, const std::vector<OutlinePoint>& outline, const TileRing& ring) {
    const auto first = std::uint16_t(m.vertices.size());
    const float across = std::cos(ring.angle), up = std::sin(ring.angle);
    for (const OutlinePoint& p : outline) {
        const vec3 anchor(p.sign.x * 0.5f, ring.side * 0.5f, p.sign.y * 0.5f);
        // Moves the circle's centre in from the corner by tile_corner, then out by the ring's
        // radius. For a width of 2 and an outward x of 1, radius 0.35 lands at 1 - 0.35 + 0.35 =
        // 1, on the side, and radius 0.25 at 0.9.
        const vec3 round(p.dir.x * ring.radius - p.sign.x * tile_corner, ring.lift,
                         p.dir.y * ring.radius - p.sign.y * tile_corner);
        const vec3 normal = ring.facing_down ? vec3(0, -1, 0) : vec3(p.dir.x * across, up, p.dir.y * across);
        add_vertex(m, anchor, round, normal);
    }
    return first;
}

// The flat top in well-shaped pieces: a fan at each corner round its own centre, a quad
// along each edge and one in the middle. A fan from the middle would cut the face into
// long slivers, and a software rasteriser shades the blocks of pixels along every edge once
// for each triangle that touches them.
void add_top_cap(MeshGeometry& m, const std::vector<OutlinePoint>& outline, std::uint16_t ring) {
    // Relies on rounded_outline() giving each corner an equal, consecutive run of points, 24 / 4 =
    // 6 here.
    const int per_corner = int(outline.size()) / 4;
    std::array<std::uint16_t, 4> centre{};
    for (int c = 0; c < 4; ++c) {
        const vec2 sign = outline[std::size_t(c * per_corner)].sign;
        // The centre of the corner's arc, at the height of the last bevel ring.
        centre[std::size_t(c)] = add_vertex(m, vec3(sign.x * 0.5f, 0.5f, sign.y * 0.5f),
                                            vec3(-sign.x * tile_corner, 0, -sign.y * tile_corner), vec3(0, 1, 0));
    }
    for (int c = 0; c < 4; ++c) {
        const auto first = std::uint16_t(ring + c * per_corner);
        // No wrap here, as an arc is open: 6 points make 5 triangles.
        for (int s = 0; s + 1 < per_corner; ++s)
            add_triangle(m, centre[std::size_t(c)], std::uint16_t(first + s), std::uint16_t(first + s + 1));
        const int next = (c + 1) % 4;
        // Fills the strip between two centres and the straight edge outside them. For corner 0
        // that edge runs from outline point 5 to point 6.
        add_quad(m, centre[std::size_t(c)], std::uint16_t(first + per_corner - 1),
                 std::uint16_t(ring + next * per_corner), centre[std::size_t(next)]);
    }
    add_quad(m, centre[0], centre[1], centre[2], centre[3]);
}

MeshGeometry tile() {
    MeshGeometry m;
    // The room the rounding needs: two corner radii across, one bevel in height. A tile 0.35 wide
    // has half of the 0.7, so its corners and bevel shrink by half.
    m.round_span = vec3(2 * tile_corner, tile_bevel, 2 * tile_corner);
    m.size_scales_normals = false;
    const auto outline = rounded_outline(5);
    const int count = int(outline.size());
    const int bevel_steps = 2;
    // The cap has its own ring, at the same positions as the wall's lower ring, because its
    // normals point down and the wall's point sideways. Sharing them would smear the shading over
    // the edge.
    const auto bottom_cap = add_tile_ring(m, outline, {.side = -1, .facing_down = true});
    add_fan(m, add_vertex(m, vec3(0, -0.5f, 0), vec3(0), vec3(0, -1, 0)), bottom_cap, count);
    // The upright wall, then the bevel rounding over into the top face.
    auto previous = add_tile_ring(m, outline, {.side = -1});
    for (int s = 0; s <= bevel_steps; ++s) {
        // The profile goes from wall to top face. Step 0 has lift -0.1 and radius 0.35, step 1
        // about -0.029 and 0.321, step 2 lift 0 and radius 0.25. The first band is therefore the
        // upright wall itself.
        const float a = float(s) / float(bevel_steps) * tau / 4;
        const TileRing ring{.side = 1,
                            .lift = -tile_bevel + tile_bevel * std::sin(a),
                            .radius = tile_corner - tile_bevel + tile_bevel * std::cos(a),
                            .angle = a};
        const auto next = add_tile_ring(m, outline, ring);
        add_band(m, previous, next, count);
        previous = next;
    }
    // The last bevel ring already has normals pointing up, so the flat top can use its vertices.
    add_top_cap(m, outline, previous);
    return m;
}

MeshGeometry sphere() {
    MeshGeometry m;
    const int rings = 16, segments = 24;
    // Makes 17 rows of 25 vertices. The last column repeats the first column's positions, so the
    // index sums below need no wrap.
    for (int r = 0; r <= rings; ++r) {
        const float polar = float(r) / float(rings) * tau / 2;
        for (int s = 0; s <= segments; ++s) {
            const float az = float(s) / float(segments) * tau;
            const vec3 dir(std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az));
            add_vertex(m, dir * 0.5f, vec3(0), dir);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = std::uint16_t(r * (segments + 1) + s);
            const auto b = std::uint16_t(a + segments + 1);
            // In the first row a and a + 1 are both at the pole, and in the last row b and b + 1
            // are, so the triangle using both would have no area and is left out.
            if (r > 0) add_triangle(m, a, b, std::uint16_t(a + 1));
            if (r < rings - 1) add_triangle(m, std::uint16_t(a + 1), b, std::uint16_t(b + 1));
        }
    return m;
}

MeshGeometry cube() {
    MeshGeometry m;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            vec3 n(0);
            n[axis] = side;
            // The two axes that span the face: for axis 1 (y) they are 2 (z) and 0 (x).
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<std::uint16_t, 4> corner{};
            const std::array<vec2, 4> uv{vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, 1)};
            for (int i = 0; i < 4; ++i) {
                vec3 p = n * 0.5f;
                p[u] = uv[i].x * 0.5f;
                p[v] = uv[i].y * 0.5f;
                // Faces don't share corners, as each needs its own normal: 6 * 4 = 24 vertices.
                corner[i] = add_vertex(m, p, vec3(0), n);
            }
            add_quad(m, corner[0], corner[1], corner[2], corner[3]);
        }
    return m;
}

// One cone in the cell x0 .. x0 + width of the size. Its depth is in world units, so cones
// stay round on a deep tile instead of stretching into fins.
void add_cone(MeshGeometry& m, float x0, float width) {
    const int segments = 12;
    const float centre = x0 + width / 2, rx = width / 2;
    const auto base_centre = add_vertex(m, vec3(centre, -0.5f, 0), vec3(0), vec3(0, -1, 0));
    for (int s = 0; s < segments; ++s) {
        const float a0 = float(s) / float(segments) * tau, a1 = float(s + 1) / float(segments) * tau;
        const float mid = (a0 + a1) / 2;
        auto rim = [&](float a, vec3 normal) {
            // x is a share of the size, but z goes into the round part, so the depth stays in
            // world units and shrinks only when the tile is too thin.
            return add_vertex(m, vec3(centre + rx * std::cos(a), -0.5f, 0), vec3(0, 0, spike_radius * std::sin(a)),
                              normal);
        };
        // Side normals of a cone about as high as it is wide.
        const auto side0 = rim(a0, vec3(std::cos(a0), 0.5f, std::sin(a0)));
        const auto side1 = rim(a1, vec3(std::cos(a1), 0.5f, std::sin(a1)));
        // Each segment has its own tip, with a normal halfway between its two sides; one shared
        // tip could not face all of them.
        const auto tip = add_vertex(m, vec3(centre, 0.5f, 0), vec3(0), vec3(std::cos(mid), 0.5f, std::sin(mid)));
        add_triangle(m, side0, side1, tip);
        // The base repeats the rim points with normals pointing down, which keeps its edge sharp.
        add_triangle(m, base_centre, rim(a0, vec3(0, -1, 0)), rim(a1, vec3(0, -1, 0)));
    }
}

MeshGeometry spikes() {
    MeshGeometry m;
    // Only z is rounded, so the tiny x and y spans keep those axes from limiting the fit while
    // avoiding a division by zero. A tile 0.45 deep gets half of the 0.9, so its cones reach 0.225
    // to each side.
    m.round_span = vec3(1e-3f, 1e-3f, 2 * spike_radius);
    m.size_scales_normals = false;
    const int count = 4;
    for (int i = 0; i < count; ++i) add_cone(m, -0.5f + float(i) / count, 1.0f / count);
    return m;
}

// A polygon in (x, z) extruded through the box's height; `parts` are its convex pieces.
MeshGeometry extrude(const std::vector<vec2>& outline, const std::vector<std::vector<int>>& parts) {
    MeshGeometry m;
    for (float side : {-1.0f, 1.0f})
        for (const auto& part : parts) {
            const auto first = std::uint16_t(m.vertices.size());
            for (int i : part) add_vertex(m, vec3(outline[i].x, side * 0.5f, outline[i].y), vec3(0), vec3(0, side, 0));
            // A fan from the part's first vertex, which covers the part correctly only because it
            // is convex.
            for (std::size_t j = 1; j + 1 < part.size(); ++j)
                add_triangle(m, first, std::uint16_t(first + j), std::uint16_t(first + j + 1));
        }
    // Twice the signed area; only its sign is used, to tell which way round the outline runs.
    float area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const vec2 edge = b - a;
        // Turns the edge a quarter turn to the outer side. The arrow's area sum is -1, so its
        // first edge (0.5, -0.5) gives (0.5, 0.5), away from the middle.
        const vec2 out = area > 0 ? vec2(edge.y, -edge.x) : vec2(-edge.y, edge.x);
        const vec3 n(out.x, 0, out.y);
        // The calls may run in any order, which changes where the vertices are stored but not the
        // quad, as each returns its own index.
        add_quad(m, add_vertex(m, vec3(a.x, -0.5f, a.y), vec3(0), n), add_vertex(m, vec3(b.x, -0.5f, b.y), vec3(0), n),
                 add_vertex(m, vec3(b.x, 0.5f, b.y), vec3(0), n), add_vertex(m, vec3(a.x, 0.5f, a.y), vec3(0), n));
    }
    return m;
}

MeshGeometry arrow() {
    // The notch at (0, 0) makes the outline concave, so it is cut from tip to notch into two
    // convex halves.
    const std::vector<vec2> chevron{{0, 0.5f}, {0.5f, 0}, {0.5f, -0.5f}, {0, 0}, {-0.5f, -0.5f}, {-0.5f, 0}};
    return extrude(chevron, {{0, 1, 2, 3}, {0, 3, 4, 5}});
}

MeshGeometry ring() {
    MeshGeometry m;
    const int around = 24, tube = 8;
    // Together they make 0.5, so the ring just touches the sides of its box.
    const float major = 0.4f, minor = 0.1f;
    for (int u = 0; u < around; ++u) {
        const float a = float(u) / float(around) * tau;
        for (int v = 0; v < tube; ++v) {
            const float b = float(v) / float(tube) * tau;
            const vec3 n(std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a));
            const float r = major + minor * std::cos(b);
            add_vertex(m, vec3(r * std::cos(a), minor * std::sin(b), r * std::sin(a)), vec3(0), n);
        }
    }
    for (int u = 0; u < around; ++u)
        for (int v = 0; v < tube; ++v) {
            // Wraps both ways, so unlike the sphere there are no repeated seam vertices: 24 * 8 =
            // 192 in all.
            const int u1 = (u + 1) % around, v1 = (v + 1) % tube;
            add_quad(m, std::uint16_t(u * tube + v), std::uint16_t(u1 * tube + v), std::uint16_t(u1 * tube + v1),
                     std::uint16_t(u * tube + v1));
        }
    return m;
}

} // namespace

glm::vec3 place_vertex(const MeshGeometry& mesh, const MeshVertex& vertex, glm::vec3 size) {
    const vec3 fit = size / mesh.round_span;
    // The tightest axis decides for all three, so the rounding keeps its proportions. A tile of
    // size (0.35, 1, 2) has fits of 0.5, 10 and about 2.9, giving k = 0.5. A zero or negative size
    // gives 0, which leaves only the anchors.
    const float k = std::clamp(std::min({fit.x, fit.y, fit.z}), 0.0f, 1.0f);
    return vertex.anchor * size + vertex.round * k;
}

MeshGeometry build_mesh(engine::Mesh mesh) {
    // A value that matches no case leaves the mesh empty, and orient_outwards() then has nothing
    // to turn.
    MeshGeometry m;
    switch (mesh) {
    case engine::Mesh::Tile: m = tile(); break;
    case engine::Mesh::Ball: m = sphere(); break;
    case engine::Mesh::Spikes: m = spikes(); break;
    case engine::Mesh::Arrow: m = arrow(); break;
    case engine::Mesh::Ring: m = ring(); break;
    case engine::Mesh::Cube: m = cube(); break;
    }
    orient_outwards(m);
    return m;
}

MeshReach mesh_reach(const MeshGeometry& mesh) {
    MeshReach reach;
    for (const MeshVertex& v : mesh.vertices) {
        // Each axis takes its largest anchor and largest round part separately, perhaps from
        // different vertices. The bound holds because k never exceeds 1, but it can be loose: a
        // tile of width 1 gives 0.5 + 0.35 = 0.85, though its points stop at 0.5.
        reach.share = glm::max(reach.share, glm::abs(v.anchor));
        reach.units = glm::max(reach.units, glm::abs(v.round));
    }
    return reach;
}

} // namespace vorla::gl
