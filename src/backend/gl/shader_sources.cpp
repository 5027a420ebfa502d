/*
 * Holds the GLSL for four vertex and fragment pairs: meshes, widgets, effects and edge smoothing.
 * In each pair the fragment stage's inputs must match the vertex stage's outputs by name and type,
 * and the attribute locations must match the vertex arrays the caller sets up; a mismatch shows
 * only at run time, not when the C++ is built. Meshes and widgets fade by the same smoothstep over
 * eye distance, meshes by mixing in the fog colour and widgets by losing alpha. The header has to
 * stay included, since its extern declarations give these const objects external linkage.
 */
#include "backend/gl/shader_sources.h"

namespace vorla::gl::shaders {

// Sizes a mesh without distorting its rounding: a_anchor scales with i_size, while a_round is
// scaled by one factor k on all three axes. With u_round_span 0.2 on each axis and i_size (1, 0.1,
// 1), fit is (5, 0.5, 5), so k is 0.5 and the rounding shrinks evenly to suit the thin axis;
// larger sizes stop at k = 1. With u_size_scales_normals at 1, normals are divided by the size, as
// uneven scaling needs; the 1e-4 floor avoids dividing by zero. v_local and v_facing_up are taken
// before the model matrix, so the rim turns with the mesh.
const std::string_view mesh_vertex = R"(
layout(location = 0) in vec3 a_anchor;
layout(location = 1) in vec3 a_round;
layout(location = 2) in vec3 a_normal;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec3 i_normal0;
layout(location = 8) in vec3 i_normal1;
layout(location = 9) in vec3 i_normal2;
layout(location = 10) in vec4 i_color;
layout(location = 11) in vec3 i_size;

uniform mat4 u_view_projection;
uniform vec3 u_round_span;
uniform float u_size_scales_normals;

out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_local;
out vec3 v_half_size;
out float v_facing_up;

void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec3 fit = i_size / u_round_span;
    float k = clamp(min(fit.x, min(fit.y, fit.z)), 0.0, 1.0);
    v_local = a_anchor * i_size + a_round * k;
    v_half_size = abs(i_size) * 0.5;
    v_facing_up = a_normal.y;
    vec4 world = model * vec4(v_local, 1.0);
    vec3 size = max(abs(i_size), vec3(1e-4));
    vec3 normal = mix(a_normal, a_normal / size, u_size_scales_normals);
    v_normal = mat3(i_normal0, i_normal1, i_normal2) * normal;
    v_world = world.xyz;
    v_color = i_color;
    gl_Position = u_view_projection * world;
}
)";

// A tile's top gets a darker rim (`u_rim` wide, in its own units), so neighbouring tiles
// stay apart even when enlarged tiles touch.
const std::string_view mesh_fragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec3 v_local;
in vec3 v_half_size;
in float v_facing_up;

uniform vec3 u_light_direction;
uniform vec3 u_sky_light;
uniform vec3 u_ground_light;
uniform float u_diffuse;
uniform float u_specular;
uniform vec3 u_camera_position;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
uniform float u_rim;
uniform float u_outline;
uniform vec3 u_outline_color;
uniform vec2 u_near_fade;

out vec4 frag_color;

void main() {
    // Nearer than the near fade (a tile dropping past the camera as it glides back) is left
    // out in a fine dither, so the camera never shows the inside of anything.
    float eye_distance = length(u_camera_position - v_world);
    float keep = smoothstep(u_near_fade.x, u_near_fade.y, eye_distance);
    if (keep < 1.0 && keep <= fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))))) discard;
    vec3 n = normalize(v_normal);
    vec3 to_camera = (u_camera_position - v_world) / max(eye_distance, 1e-4);
    vec3 ambient = mix(u_ground_light, u_sky_light, 0.5 + 0.5 * n.y);
    float diffuse = max(dot(n, u_light_direction), 0.0) * u_diffuse;
    // The highlight's power of 40 by squaring (x^32 * x^8): a software renderer's pow() is
    // a logarithm and an exponential for every pixel.
    float x = max(dot(n, normalize(u_light_direction + to_camera)), 0.0);
    float x2 = x * x;
    float x4 = x2 * x2;
    float x8 = x4 * x4;
    float x32 = x8 * x8;
    x32 *= x32;
    float shine = x32 * x8 * u_specular;
    vec3 lit = v_color.rgb * (ambient + diffuse) + vec3(shine);
    if (u_rim > 0.0 && v_facing_up > 0.5) {
        float inside = min(v_half_size.x - abs(v_local.x), v_half_size.z - abs(v_local.z));
        float edge = max(fwidth(inside), 1e-4);
        lit *= mix(1.0, 0.72, 1.0 - smoothstep(u_rim - edge, u_rim + edge, inside));
    }
    // A dark outline where the surface turns away (the ball), so it reads on every tile.
    if (u_outline > 0.0) lit = mix(lit, u_outline_color, u_outline * (1.0 - smoothstep(0.36, 0.55, dot(n, to_camera))));
    float fog = smoothstep(u_fog_range.x, u_fog_range.y, eye_distance);
    frag_color = vec4(mix(lit, u_fog_color, fog), v_color.a);
}
)";

// The corner doubles as the texture coordinate, and the fragment stage takes v = 0 as the top, so
// u_axis_y has to run from the top edge to the bottom one. v_distance is measured before the depth
// pull, which therefore leaves the fog unchanged. The pull is capped at half the way to the eye so
// that a near widget cannot pass through it: with u_depth_pull 0.1, a point 10 away moves 0.1, but
// one 0.1 away moves only 0.05.
const std::string_view widget_vertex = R"(
layout(location = 0) in vec2 a_corner;

uniform mat4 u_matrix;
uniform vec3 u_origin;
uniform vec3 u_axis_x;
uniform vec3 u_axis_y;
uniform vec3 u_eye;
uniform float u_depth_pull;

out vec2 v_uv;
out float v_distance;

void main() {
    v_uv = a_corner;
    vec3 p = u_origin + a_corner.x * u_axis_x + a_corner.y * u_axis_y;
    v_distance = length(u_eye - p);
    // Sliding along the line of sight changes the depth only, not where it shows.
    vec3 to_eye = u_eye - p;
    float distance = length(to_eye);
    if (u_depth_pull > 0.0 && distance > 1e-4) p += to_eye / distance * min(u_depth_pull, distance * 0.5);
    gl_Position = u_matrix * vec4(p, 1.0);
}
)";

// Fill methods: 1 horizontal from the left, 2 vertical from the bottom, 3 radial from the
// top, clockwise. World widgets fade in the meshes' fog, so nothing of a far tile shows
// where the tile itself does not (screen widgets get a fog range out of reach).
const std::string_view widget_fragment = R"(
in vec2 v_uv;
in float v_distance;

uniform vec4 u_color;
uniform sampler2D u_texture;
uniform int u_textured;
uniform vec2 u_size;
uniform float u_radius;
uniform int u_fill_method;
uniform float u_fill;
uniform vec2 u_fog_range;
uniform float u_texture_width; // the share of the texture across the quad, for cut lines
uniform vec2 u_uv_scale;       // the image's share of the texture's storage

out vec4 frag_color;

void main() {
    if (u_fill_method == 1 && v_uv.x > u_fill) discard;
    if (u_fill_method == 2 && 1.0 - v_uv.y > u_fill) discard;
    if (u_fill_method == 3) {
        vec2 d = v_uv - 0.5;
        float turn = fract(atan(d.x, -d.y) / 6.2831853 + 1.0);
        if (turn > u_fill) discard;
    }
    vec4 color = u_color;
    if (u_textured == 1) color *= texture(u_texture, vec2(v_uv.x * u_texture_width, v_uv.y) * u_uv_scale);
    if (u_radius > 0.0) {
        vec2 p = abs((v_uv - 0.5) * u_size) - (0.5 * u_size - vec2(u_radius));
        float distance = length(max(p, 0.0)) + min(max(p.x, p.y), 0.0) - u_radius;
        float edge = max(fwidth(distance), 1e-4);
        color.a *= 1.0 - smoothstep(-edge * 0.5, edge * 0.5, distance);
    }
    color.a *= 1.0 - smoothstep(u_fog_range.x, u_fog_range.y, v_distance);
    if (color.a <= 0.0) discard;
    frag_color = color;
}
)";

// Positions arrive already in world space, so there is no model matrix, and one vertex array can
// hold many separate shapes. a_uv is not a texture coordinate: the fragment stage reads its length
// as the distance from the shape's core.
const std::string_view effect_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;

uniform mat4 u_view_projection;

out vec4 v_color;
out vec2 v_uv;

void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// Alpha is full up to a length of 0.45 and falls to nothing at 1; at 0.725, halfway between, it is
// half. Coordinates running from -1 to 1 both ways give a round spark, while holding one of them
// at 0 gives a band that is soft only across its width. The discard keeps fully faded pixels from
// writing depth as well as colour.
const std::string_view effect_fragment = R"(
in vec4 v_color;
in vec2 v_uv;

out vec4 frag_color;

void main() {
    float soft = 1.0 - smoothstep(0.45, 1.0, length(v_uv));
    if (soft <= 0.0) discard;
    frag_color = vec4(v_color.rgb, v_color.a * soft);
}
)";

// Needs no vertex attributes, only a draw of three vertices starting at 0. Ids 0, 1 and 2 give the
// corners (0, 0), (2, 0) and (0, 2), which land at (-1, -1), (3, -1) and (-1, 3) in clip space.
// That one triangle covers the whole viewport, and the part inside it gets v_uv from 0 to 1.
// ScaledView's copy uses this stage too, so a change to v_uv affects both.
const std::string_view fxaa_vertex = R"(
out vec2 v_uv;

void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Flat areas keep their pixel; on an edge two and four taps along the edge's direction are
// blended, the four-tap result only when it stays inside the local luma range.
const std::string_view fxaa_fragment = R"(
in vec2 v_uv;

uniform sampler2D u_frame;
uniform vec2 u_texel;

out vec4 frag_color;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    // Neighbours without filtering, clamped to the frame: a software renderer pays for every
    // filtered tap.
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_frame, 0) - 1;
    vec3 m = texelFetch(u_frame, p, 0).rgb;
    float nw = luma(texelFetch(u_frame, clamp(p + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float ne = luma(texelFetch(u_frame, clamp(p + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float sw = luma(texelFetch(u_frame, clamp(p + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float se = luma(texelFetch(u_frame, clamp(p + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float lm = luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        frag_color = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 a = 0.5 * (texture(u_frame, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                    texture(u_frame, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(u_frame, v_uv - dir * 0.5).rgb + texture(u_frame, v_uv + dir * 0.5).rgb);
    float lb = luma(b);
    frag_color = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

} // namespace vorla::gl::shaders
