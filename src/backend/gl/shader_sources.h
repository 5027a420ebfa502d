#pragma once
#include <string_view>

// GLSL bodies common to OpenGL 3.3 core and OpenGL ES 3.0; gl_program.h puts the version
// line in front.
namespace vorla::gl::shaders {

// Instanced, lit meshes with distance fog.
extern const std::string_view mesh_vertex;
extern const std::string_view mesh_fragment;
// Widgets: a quad spanned by an origin and two axes, with colour, an optional texture,
// rounded corners and fill amounts.
extern const std::string_view widget_vertex;
extern const std::string_view widget_fragment;
// Trails and sparks: coloured vertices with soft edges.
extern const std::string_view effect_vertex;
extern const std::string_view effect_fragment;
// Edge smoothing of a finished frame in one pass (FXAA): a full-screen triangle from
// gl_VertexID that blends along the edges its luma contrast finds.
extern const std::string_view fxaa_vertex;
extern const std::string_view fxaa_fragment;

} // namespace vorla::gl::shaders
