#pragma once
#include "backend/gl/frame_contents.h"
#include "backend/gl/render_style.h"

#include <glm/vec2.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace vorla::engine {
class Scene;
}
namespace vorla::platform {
class Log;
}

namespace vorla::gl {

class MeshPass;
class UiPass;
class EffectsPass;
class SpriteCache;
class TextCache;

// What the last frame drew; tests check instancing with it.
struct RenderStats {
    int mesh_draw_calls = 0;
    std::size_t mesh_instances = 0;
    int widget_draw_calls = 0;
    int effect_draw_calls = 0;
    bool drew_3d = false;
};

// Draws a scene into the current framebuffer, in this order:
//  1. clear to the first background image's colour (the style's clear colour without one);
//  2. screen widgets under the object named "backgrounds";
//  3. the 3D view of the first active Camera: meshes, world-space widgets, trails, bursts;
//  4. every other screen widget, in object creation order.
// Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context, and keeps it for its lifetime.
class Renderer {
public:
    // `assets`: the folder holding fonts/ and images/. Problems loading them go to `log`.
    explicit Renderer(const std::filesystem::path& assets, platform::Log* log = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the shaders did not build; error() says why. Missing fonts or sprites
    // leave it true: those parts are left out and the rest draws.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void draw(const engine::Scene& scene, glm::ivec2 drawable);

    RenderStyle& style() { return style_; }
    const RenderStats& stats() const { return stats_; }
    std::size_t cached_texts() const;
    std::size_t remembered_trails() const;

private:
    engine::Color backdrop_color() const;
    void draw_3d(const engine::Scene& scene, glm::ivec2 drawable, glm::vec3 fog);

    RenderStyle style_;
    RenderStats stats_;
    std::string error_;
    FrameContents frame_;
    std::unique_ptr<SpriteCache> sprites_;
    std::unique_ptr<TextCache> texts_;
    std::unique_ptr<MeshPass> meshes_;
    std::unique_ptr<UiPass> widgets_;
    std::unique_ptr<EffectsPass> effects_;
};

} // namespace vorla::gl
