/*
 * Draws the frame's meshes with instancing. The constructor builds the vertex, index and instance
 * buffers of each mesh kind once, under one vertex array. draw sets the frame's uniforms and
 * pipeline state, then goes through the opaque buckets and after them the blended ones. Instances
 * that pass the culling tests are packed as floats into one shared staging vector, copied to their
 * kind's instance buffer and drawn with a single call. The float order in append and the attribute
 * offsets in upload describe the same layout, so they must change together.
 */
#include "backend/gl/mesh_pass.h"

#include "backend/gl/mesh_geometry.h"
#include "backend/gl/shader_sources.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <limits>

namespace vorla::gl {
namespace {

// Model matrix, normal matrix, colour, size. The normal matrix is worked out here once per
// object rather than in the shader once per vertex.
constexpr int floats_per_instance = 16 + 9 + 4 + 3;

// The darker rim round a tile's top, in the tile's units.
constexpr float tile_rim = 0.3f;

// `offset` is in bytes. GL ties the attribute to the vertex array and the GL_ARRAY_BUFFER bound at
// this moment, so both must be bound before the call.
void vertex_attribute(GLuint location, int count, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

// `float_offset` counts floats, not bytes: the colour's 25 becomes byte 100 in a stride of 32 * 4
// = 128.
void instance_attribute(GLuint location, int count, std::size_t float_offset) {
    vertex_attribute(location, count, floats_per_instance * sizeof(float), float_offset * sizeof(float));
    // Steps the attribute once per instance; without the divisor each vertex would read another
    // instance's values.
    glVertexAttribDivisor(location, 1);
}

void append(std::vector<float>& out, const MeshInstance& m) {
    const float* matrix = glm::value_ptr(m.model);
    out.insert(out.end(), matrix, matrix + 16);
    // The inverse transpose keeps normals perpendicular to their faces under uneven scaling. The
    // matrix must have an inverse, so no axis may be scaled to zero.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(m.model)));
    const float* normals = glm::value_ptr(normal_matrix);
    out.insert(out.end(), normals, normals + 9);
    out.insert(out.end(), {m.color.r, m.color.g, m.color.b, m.color.a, m.size.x, m.size.y, m.size.z});
}

} // namespace

MeshPass::MeshPass(bool gles, const ProgramCache* programs)
    : program_(gles, shaders::mesh_vertex, shaders::mesh_fragment, programs) {
    // Without a linked program the buffer names stay 0, which the deletes in the destructor
    // ignore.
    if (!program_.ok()) return;
    round_span_ = program_.uniform("u_round_span");
    size_scales_normals_ = program_.uniform("u_size_scales_normals");
    rim_ = program_.uniform("u_rim");
    outline_ = program_.uniform("u_outline");
    for (int i = 0; i < mesh_kind_count; ++i) upload(meshes_[i], engine::Mesh(i));
}

// The context the buffers were made in must be current here.
MeshPass::~MeshPass() {
    for (GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        const GLuint buffers[] = {m.vertices, m.indices, m.instances};
        glDeleteBuffers(3, buffers);
    }
}

void MeshPass::upload(GpuMesh& gpu, engine::Mesh mesh) {
    const MeshGeometry geometry = build_mesh(mesh);
    // The geometry is dropped at the end of this method, so what drawing and culling need of it is
    // kept beside the buffers.
    gpu.index_count = GLsizei(geometry.indices.size());
    gpu.round_span = geometry.round_span;
    gpu.size_scales_normals = geometry.size_scales_normals;
    gpu.reach = mesh_reach(geometry);
    glGenVertexArrays(1, &gpu.vao);
    // The vertex array records the attributes and the index buffer bound below, so a draw only has
    // to bind it again.
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geometry.vertices.size() * sizeof(MeshVertex)), geometry.vertices.data(),
                 GL_STATIC_DRAW);
    vertex_attribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, anchor));
    vertex_attribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, round));
    vertex_attribute(2, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    glGenBuffers(1, &gpu.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(geometry.indices.size() * sizeof(std::uint16_t)),
                 geometry.indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.instances);
    // The attributes below point into this buffer although it has no storage yet; draw_instances
    // gives it some at the first draw.
    glBindBuffer(GL_ARRAY_BUFFER, gpu.instances);
    // A matrix attribute takes one location per column: the model matrix fills 3 to 6, from floats
    // 0, 4, 8 and 12.
    for (GLuint column = 0; column < 4; ++column) instance_attribute(3 + column, 4, std::size_t{column} * 4);
    // The normal matrix fills locations 7 to 9, from floats 16, 19 and 22; the colour follows at
    // 25 and the size at 29.
    for (GLuint column = 0; column < 3; ++column) instance_attribute(7 + column, 3, 16 + column * 3);
    instance_attribute(10, 4, 25);
    instance_attribute(11, 3, 29);
    glBindVertexArray(0);
}

MeshPass::Counts MeshPass::draw(const FrameContents& frame, const CameraView& view, const RenderStyle& style,
                                glm::vec3 fog_color, bool plain_backdrop) {
    program_.use();
    glUniformMatrix4fv(program_.uniform("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view.view_projection));
    glUniform3fv(program_.uniform("u_light_direction"), 1, glm::value_ptr(glm::normalize(style.light_direction)));
    glUniform3fv(program_.uniform("u_sky_light"), 1, glm::value_ptr(style.sky_light));
    glUniform3fv(program_.uniform("u_ground_light"), 1, glm::value_ptr(style.ground_light));
    glUniform1f(program_.uniform("u_diffuse"), style.diffuse);
    glUniform1f(program_.uniform("u_specular"), style.specular);
    glUniform3fv(program_.uniform("u_camera_position"), 1, glm::value_ptr(view.position));
    glUniform3fv(program_.uniform("u_fog_color"), 1, glm::value_ptr(fog_color));
    // Keeps the range from being empty or reversed: a start and end of 70 give an end of 70.001.
    const float fog_end = std::max(style.fog_end, style.fog_start + 1e-3f);
    glUniform2f(program_.uniform("u_fog_range"), style.fog_start, fog_end);
    // The fade runs from 60% of the distance to all of it, so 5 gives 3 to 5. The lower limit
    // keeps the two ends apart when the distance is 0.
    glUniform2f(program_.uniform("u_near_fade"), view.near_fade * 0.6f, std::max(view.near_fade, 1e-3f));
    glUniform3fv(program_.uniform("u_outline_color"), 1, glm::value_ptr(style.outline_color));
    ball_outline_ = style.ball_outline;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The left-handed view mirrors the meshes' counter-clockwise faces on screen.
    glFrontFace(GL_CW);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Past the fog's end a fragment is the fog's colour exactly; a little further for the
    // shader's rounding. See-through meshes there would still blend, so they stay.
    constexpr float fog_margin = 0.01f;
    // No distance is greater than infinity, so over any other backdrop the fog test leaves nothing
    // out.
    Culling culling{view_volume(view.view_projection), view.position,
                    plain_backdrop ? fog_end + fog_margin : std::numeric_limits<float>::infinity()};
    Counts counts;
    draw_buckets(frame.opaque, culling, counts);
    // See-through meshes are still tested against the opaque depth, but don't write their own, so
    // one can't hide another drawn after it.
    glDepthMask(GL_FALSE);
    enable_alpha_blending();
    culling.fogged_beyond = std::numeric_limits<float>::infinity();
    draw_buckets(frame.blended, culling, counts);
    // The mask also governs depth clears, so it must not stay off for what follows.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    return counts;
}

void MeshPass::draw_buckets(const MeshBuckets& buckets, const Culling& culling, Counts& counts) {
    for (int i = 0; i < mesh_kind_count; ++i) {
        if (buckets[i].empty()) continue;
        // Uniforms keep their value between draws, so both are set for every kind drawn, to 0
        // where they don't apply.
        glUniform1f(rim_, i == mesh_index(engine::Mesh::Tile) ? tile_rim : 0.0f);
        glUniform1f(outline_, i == mesh_index(engine::Mesh::Ball) ? ball_outline_ : 0.0f);
        draw_instances(meshes_[i], buckets[i], culling, counts);
    }
}

void MeshPass::draw_instances(GpuMesh& gpu, const std::vector<MeshInstance>& instances, const Culling& culling,
                              Counts& counts) {
    staging_.clear();
    std::size_t drawn = 0;
    for (const MeshInstance& m : instances) {
        const glm::vec3 reach = gpu.reach.at(m.size);
        if (!may_be_seen(culling.volume, m.model, reach)) {
            ++counts.culled;
            continue;
        }
        // Measured to the mesh's nearest point, so one that reaches out of the fog stays. The view
        // test comes first, so an instance is counted as culled or fogged, not both.
        if (nearest_distance(culling.eye, m.model, reach) > culling.fogged_beyond) {
            ++counts.fogged;
            continue;
        }
        append(staging_, m);
        ++drawn;
    }
    if (drawn == 0) return;
    counts.drawn += drawn;
    ++counts.draw_calls;
    const auto bytes = GLsizeiptr(staging_.size() * sizeof(float));
    glBindVertexArray(gpu.vao);
    // A vertex array does not record the GL_ARRAY_BUFFER binding, so the upload needs its own.
    glBindBuffer(GL_ARRAY_BUFFER, gpu.instances);
    // A fresh store each time lets the driver keep the previous frame's data in flight.
    if (bytes > gpu.instance_capacity) gpu.instance_capacity = bytes * 2;
    // Capacity grows to twice the need and never shrinks: 10 instances take 1280 bytes and reserve
    // 2560, enough for 20 before it grows again.
    glBufferData(GL_ARRAY_BUFFER, gpu.instance_capacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, staging_.data());
    glUniform3fv(round_span_, 1, glm::value_ptr(gpu.round_span));
    glUniform1f(size_scales_normals_, gpu.size_scales_normals ? 1.0f : 0.0f);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.index_count, GL_UNSIGNED_SHORT, nullptr, GLsizei(drawn));
}

} // namespace vorla::gl
