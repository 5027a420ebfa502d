/*
 * Settles which smoothing a renderer gets and maps modes to and from their words; Auto becomes
 * None when the GL_RENDERER string contains a listed software renderer's name, Msaa otherwise.
 */
#include "backend/gl/antialiasing.h"

#include <array>

namespace vorla::gl {

bool is_software_renderer(std::string_view gl_renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader"})
        if (gl_renderer.find(name) != std::string_view::npos) return true;
    return false;
}

AntiAliasing choose_antialiasing(AntiAliasing wanted, std::string_view gl_renderer) {
    if (wanted != AntiAliasing::Auto) return wanted;
    return is_software_renderer(gl_renderer) ? AntiAliasing::None : AntiAliasing::Msaa;
}

namespace {
// Indexed by the enum's value, so the order must follow AntiAliasing: "fxaa" at index 2 parses to
// Fxaa.
constexpr std::array<const char*, 4> names{"auto", "msaa", "fxaa", "none"};
}

std::optional<AntiAliasing> parse_antialiasing(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return AntiAliasing(i);
    return std::nullopt;
}

const char* antialiasing_name(AntiAliasing mode) { return names[std::size_t(mode)]; }

} // namespace vorla::gl
