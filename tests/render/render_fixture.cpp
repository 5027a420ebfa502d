/*
 * Prepares a folder of test assets, opens an offscreen window with a renderer over it, and turns
 * drawn frames into images whose pixels can be compared. RenderRig::open builds the assets on the
 * way, passing fonts and sprite through publish. Both draw overloads return the finished frame,
 * which pixel_at and Pixel::near then examine.
 */
#include "render_fixture.h"

#include <unistd.h>

#include <cmath>
#include <string>

namespace vorla::testing {
namespace {

// Test programs run side by side and share this folder: each file is written under a name of
// this process's own and renamed into place, so no reader ever sees half a file.
template <typename Write>
void publish(const std::filesystem::path& file, Write write) {
    // The part file sits beside its target, so the rename stays within one file system and
    // replaces the target in one step.
    const std::filesystem::path part = file.string() + "." + std::to_string(::getpid()) + ".part";
    write(part);
    std::filesystem::rename(part, file);
}

void write_dot_sprite(const std::filesystem::path& file) {
    const int side = 64;
    std::vector<std::uint8_t> pixels(side * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance of the pixel's centre from the middle, in radii. Alpha is full up to 0.75
            // and falls to zero at 1; at 0.875 it is one half. The colour stays white even where
            // clear, so filtering brings in no dark rim.
            const float d = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
            const float a = std::clamp((1 - d) * 4, 0.0f, 1.0f);
            std::uint8_t* p = &pixels[(y * side + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(a * 255);
        }
    publish(file, [&](const std::filesystem::path& part) { gl::write_png(part, pixels, {side, side}); });
}

void copy_fonts(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const auto target = to / entry.path().filename();
        // A font of the same name and size counts as already copied.
        if (std::filesystem::exists(target) && std::filesystem::file_size(target) == entry.file_size()) continue;
        publish(target, [&](const std::filesystem::path& part) {
            std::filesystem::copy_file(entry.path(), part, std::filesystem::copy_options::overwrite_existing);
        });
    }
}

} // namespace

std::size_t RecordingLog::count(std::string_view part) const {
    std::size_t n = 0;
    // Counts lines that contain the text, not its occurrences within a line.
    for (const auto& line : lines) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

std::filesystem::path RenderRig::test_assets() {
    const std::filesystem::path root = std::filesystem::path(VORLA_FRAMES_DIR).parent_path() / "assets";
    std::filesystem::create_directories(root / "images");
    copy_fonts(std::filesystem::path(VORLA_ASSETS_DIR) / "fonts", root / "fonts");
    write_dot_sprite(root / "images" / "dot.png");
    return root;
}

GoldenCheck RenderRig::golden() { return GoldenCheck{VORLA_GOLDEN_DIR, VORLA_FRAMES_DIR}; }

std::unique_ptr<RenderRig> RenderRig::open(glm::ivec2 size, bool gles, std::string& error) {
    auto rig = std::make_unique<RenderRig>();
    rig->window = open_offscreen_window(size, error, gles);
    if (!rig->window) return nullptr;
    // The window comes first because the renderer needs its GL context. The renderer keeps the
    // log's address, which stays valid because the rig lives on the heap; as the last member it is
    // also destroyed before both.
    rig->renderer = std::make_unique<gl::Renderer>(test_assets(), &rig->log);
    if (!rig->renderer->ok()) {
        error = rig->renderer->error();
        return nullptr;
    }
    return rig;
}

gl::RgbaImage RenderRig::draw(const engine::Scene& scene) {
    renderer->draw(scene, window->drawable_size());
    // Read before the swap, which leaves the back buffer undefined.
    gl::RgbaImage frame = read_window_frame(*window);
    window->swap();
    return frame;
}

gl::RgbaImage RenderRig::draw(const engine::Scene& scene, glm::ivec2 size) {
    // Takes the window's sample count, so edges are smoothed alike in both overloads. A failed
    // target gives an empty image, which pixel_at must not be given.
    RenderTarget target(size, window->samples());
    if (!target.ok()) return {};
    target.bind();
    renderer->draw(scene, size);
    return target.read();
}

bool Pixel::near(engine::Color c, int tolerance) const {
    // Alpha is not compared. A wanted 0.2 becomes 51, so a tolerance of 6 accepts 45 to 57.
    auto close = [tolerance](int have, float want) { return std::abs(have - int(std::lround(want * 255))) <= tolerance; };
    return close(r, c.r) && close(g, c.g) && close(b, c.b);
}

Pixel pixel_at(const gl::RgbaImage& image, int x, int y) {
    // Coordinates are not checked and must lie inside the image. In an image 3 wide, (2, 1) starts
    // at byte (1 x 3 + 2) x 4 = 20.
    const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.size.x + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

} // namespace vorla::testing
