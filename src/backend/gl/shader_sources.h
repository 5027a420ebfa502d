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

} // namespace vorla::gl::shaders
