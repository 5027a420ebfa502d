#pragma once
#include <optional>
#include <string_view>

namespace vorla::gl {

// How edges are smoothed. Multisampling is cheap on a GPU but costs a software renderer
// more than the rest of its frame; even one post-process pass (Fxaa) costs it as much
// again as the frame (measured on llvmpipe: docs/rendering.md), so there it is off unless
// the scene asks for it.
enum class AntiAliasing {
    Auto, // Msaa on a hardware GPU, None on a software renderer
    Msaa, // 4x multisampled buffers, resolved into the window
    Fxaa, // the frame drawn into a texture, smoothed into the window in one pass
    None,
};

// A renderer that runs its shaders on the CPU, by the name GL_RENDERER gives.
bool is_software_renderer(std::string_view gl_renderer);

// What Auto means for this renderer; other choices stand as they are.
AntiAliasing choose_antialiasing(AntiAliasing wanted, std::string_view gl_renderer);

// "auto", "msaa", "fxaa", "none"; nothing for another word.
std::optional<AntiAliasing> parse_antialiasing(std::string_view name);
const char* antialiasing_name(AntiAliasing mode);

} // namespace vorla::gl
