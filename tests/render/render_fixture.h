#pragma once
#include "backend/gl/renderer.h"
#include "golden.h"
#include "offscreen.h"
#include "platform/core/log.h"

#include <memory>
#include <string>
#include <vector>

namespace vorla::testing {

class RecordingLog final : public platform::Log {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::size_t count(std::string_view part) const;
    std::vector<std::string> lines;
};

// An offscreen window with a renderer over the test assets: the game's fonts and a
// generated sprite "dot.png" (a soft white disc).
class RenderRig {
public:
    static std::unique_ptr<RenderRig> open(glm::ivec2 size, bool gles, std::string& error);

    // Draws the scene into the window and reads the frame back.
    gl::RgbaImage draw(const engine::Scene& scene);
    // Draws into a framebuffer of another size.
    gl::RgbaImage draw(const engine::Scene& scene, glm::ivec2 size);

    static std::filesystem::path test_assets();
    static GoldenCheck golden();

    std::unique_ptr<sdl::Window> window;
    RecordingLog log;
    std::unique_ptr<gl::Renderer> renderer;
};

// An RGBA pixel of an image, top-left origin.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    bool near(engine::Color c, int tolerance = 6) const;
};
Pixel pixel_at(const gl::RgbaImage& image, int x, int y);

} // namespace vorla::testing
