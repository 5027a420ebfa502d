#pragma once
#include "backend/gl/camera_view.h"
#include "backend/gl/frame_contents.h"
#include "backend/gl/gl_program.h"
#include "backend/gl/render_style.h"

#include <array>
#include <string>
#include <vector>

namespace vorla::gl {

// Draws MeshRenderers with instancing: per mesh kind one draw call for the opaque ones and
// one for the see-through ones, whatever the number of objects.
class MeshPass {
public:
    explicit MeshPass(bool gles);
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    bool ok() const { return program_.ok(); }
    const std::string& error() const { return program_.error(); }

    // Returns the number of draw calls made.
    int draw(const FrameContents& frame, const CameraView& view, const RenderStyle& style, glm::vec3 fog_color);

private:
    struct GpuMesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizei index_count = 0;
        GLsizeiptr instance_capacity = 0;
        glm::vec3 round_span{1};
        bool size_scales_normals = true;
    };
    void upload(GpuMesh& gpu, engine::Mesh mesh);
    int draw_buckets(const MeshBuckets& buckets);
    void draw_instances(GpuMesh& gpu, const std::vector<MeshInstance>& instances);

    GlProgram program_;
    std::array<GpuMesh, mesh_kind_count> meshes_;
    std::vector<float> staging_;
    GLint round_span_ = -1, size_scales_normals_ = -1, rim_ = -1, outline_ = -1;
    float ball_outline_ = 0;
};

} // namespace vorla::gl
