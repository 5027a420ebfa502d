#pragma once
#include "backend/gl/camera_view.h"
#include "backend/gl/frame_contents.h"
#include "backend/gl/gl_program.h"
#include "backend/gl/mesh_geometry.h"
#include "backend/gl/render_style.h"
#include "backend/gl/view_volume.h"

#include <array>
#include <string>
#include <vector>

namespace vorla::gl {

// Draws MeshRenderers with instancing: per mesh kind one draw call for the opaque ones and
// one for the see-through ones, whatever the number of objects. Instances wholly outside
// the view (rows behind the camera) are left out before the GPU shades their vertices, and
// so are opaque ones wholly in the fog over a backdrop of the fog's colour.
class MeshPass {
public:
    explicit MeshPass(bool gles, const ProgramCache* programs = nullptr);
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    bool ok() const { return program_.ok(); }
    const std::string& error() const { return program_.error(); }

    struct Counts {
        int draw_calls = 0;
        std::size_t drawn = 0;  // instances sent to the GPU
        std::size_t culled = 0; // instances wholly outside the view, left out
        std::size_t fogged = 0; // opaque instances wholly past the fog's end, left out
    };
    // `plain_backdrop`: everything behind the 3D view is `fog_color`, so an opaque mesh
    // wholly past the fog's end, drawn in that colour, would change no pixel.
    Counts draw(const FrameContents& frame, const CameraView& view, const RenderStyle& style, glm::vec3 fog_color,
                bool plain_backdrop);

private:
    struct GpuMesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizei index_count = 0;
        GLsizeiptr instance_capacity = 0;
        glm::vec3 round_span{1};
        bool size_scales_normals = true;
        MeshReach reach;
    };
    void upload(GpuMesh& gpu, engine::Mesh mesh);
    // What a bucket may leave out: what lies outside the view, and what lies past
    // `fogged_beyond` from `eye`.
    struct Culling {
        ViewVolume volume;
        glm::vec3 eye{0};
        float fogged_beyond = 0;
    };
    void draw_buckets(const MeshBuckets& buckets, const Culling& culling, Counts& counts);
    void draw_instances(GpuMesh& gpu, const std::vector<MeshInstance>& instances, const Culling& culling,
                        Counts& counts);

    GlProgram program_;
    std::array<GpuMesh, mesh_kind_count> meshes_;
    std::vector<float> staging_;
    GLint round_span_ = -1, size_scales_normals_ = -1, rim_ = -1, outline_ = -1;
    float ball_outline_ = 0;
};

} // namespace vorla::gl
