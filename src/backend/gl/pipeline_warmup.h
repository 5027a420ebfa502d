#pragma once
#include "backend/gl/antialiasing.h"
#include "backend/gl/renderer.h"
#include "engine/scene.h"

#include <glm/vec2.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::gl {

// Mesa's software rasteriser (llvmpipe) generates machine code for each mix of shader and
// pipeline state at its first draw, on the drawing thread and for that context alone, and
// keeps the code in its shader cache on disk. With an empty cache a start's first frame
// waits over 100 ms for it. Each part below is drawn with the states one part of the game's
// frames uses; drawn at once on contexts of their own on other threads, the parts leave the
// code in the cache, where the window's context finds it at its first draw.
enum class WarmupPart { OpaqueMeshes, SeeThroughMeshes, ScreenWidgets, WorldWidgets, Effects };
inline constexpr std::array<WarmupPart, 5> all_warmup_parts{WarmupPart::OpaqueMeshes, WarmupPart::SeeThroughMeshes,
                                                            WarmupPart::ScreenWidgets, WarmupPart::WorldWidgets,
                                                            WarmupPart::Effects};

// True where a warm-up on other contexts pays: a driver that compiles at first draw
// (`renderer`: its GL_RENDERER) with its shader cache on (`cache_disabled`: the value of
// MESA_SHADER_CACHE_DISABLE, if set). Other drivers do that work when linking.
bool warmup_pays(std::string_view renderer, const std::optional<std::string>& cache_disabled);

// The parts the first frame drawn of `scene` needs, in the order the renderer draws them.
std::vector<WarmupPart> warmup_parts_of(const engine::Scene& scene);

// What a part draws: a camera and the meshes, widgets or effects of that part; no text and
// no sprites (fonts and images stay with the game's renderer, on its thread).
void build_warmup_scene(engine::Scene& scene, WarmupPart part);

// A renderer like the game's (the same anti-aliasing) for drawing a part with the current
// context, into its default framebuffer. Draw one part with each: the window's first frame
// is its renderer's first, and a renderer that has drawn before may pick other states.
class PipelineWarmer {
public:
    explicit PipelineWarmer(AntiAliasing antialiasing);
    bool ok() const { return renderer_.ok(); }
    const std::string& error() const { return renderer_.error(); }
    // Draws the part and waits for the driver to finish.
    void draw(WarmupPart part, glm::ivec2 drawable);

private:
    Renderer renderer_;
};

} // namespace vorla::gl
