/*
 * Draws scenes with the real renderer and hands the frames back as pixels. Opening a rig goes in a
 * fixed order: the window first, because it brings the GL context, then the assets, the renderer
 * that loads from them, and the standing scene. Frames of the window's size are read from the
 * window itself, other sizes from a multisampled framebuffer that is resolved into a plain one
 * before reading. Both offscreen paths finish with the window's framebuffer bound, so later
 * drawing lands there again.
 */
#include "support/gl_rig.h"

#include "backend/gl/readback.h"
#include "support/sample_scenes.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorla::test {
namespace {

// Test programs run side by side and share the test assets: each file is written under a name
// of this process's own and renamed into place, so no reader ever sees half a file.
template <typename Write>
void publish(const std::filesystem::path& file, Write write) {
    // The part file lies beside its target, so the rename stays within one file system and
    // replaces an existing file in one step.
    const std::filesystem::path part = file.string() + "." + std::to_string(::getpid()) + ".part";
    write(part);
    std::filesystem::rename(part, file);
}

void write_dot_sprite(const std::filesystem::path& file) {
    const int side = 64;
    std::vector<std::uint8_t> pixels(side * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance from the centre in radii, measured at the middle of the pixel so that the
            // disc is symmetrical.
            const float d = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
            // Opaque up to d = 0.75, which is 24 pixels out, then fading to nothing at 32. At 28
            // pixels d is 0.875, a is 0.5 and the stored alpha 127.
            const float a = std::clamp((1 - d) * 4, 0.0f, 1.0f);
            std::uint8_t* p = &pixels[(y * side + x) * 4];
            // Clear pixels are white too, so filtering at the edge mixes in no dark colour.
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(a * 255);
        }
    publish(file, [&](const std::filesystem::path& part) { gl::write_png(part, pixels, {side, side}); });
}

void copy_fonts(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const auto target = to / entry.path().filename();
        // A target of equal size counts as already copied; later runs write just the fonts that
        // are missing or differ in size.
        if (std::filesystem::exists(target) && std::filesystem::file_size(target) == entry.file_size()) continue;
        publish(target, [&](const std::filesystem::path& part) {
            // Overwriting lets the copy succeed over a part file left by an earlier process with
            // the same id.
            std::filesystem::copy_file(entry.path(), part, std::filesystem::copy_options::overwrite_existing);
        });
    }
}

} // namespace

std::unique_ptr<sdl::Window> open_offscreen_window(glm::ivec2 size, std::string& error, bool gles, int samples) {
    // SDL picks its video driver when video starts, so this comes before the window is opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl::WindowOptions options;
    options.width = size.x;
    options.height = size.y;
    options.vsync = false;
    options.max_fps = 0;
    options.gles = gles;
    options.samples = samples;
    options.title = "Vorla test";
    return sdl::Window::open(options, error);
}

RenderTarget::RenderTarget(glm::ivec2 size, int samples) : size_(size) {
    glGenFramebuffers(1, &multisampled_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth needs the same sample count as colour, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // A second framebuffer with one sample per pixel, because glReadPixels cannot read from a
    // multisampled one.
    glGenFramebuffers(1, &resolved_);
    glGenRenderbuffers(1, &resolved_colour_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolved_colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved_colour_);
    ok_ = ok_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    const GLuint buffers[] = {colour_, depth_, resolved_colour_};
    glDeleteRenderbuffers(3, buffers);
    const GLuint framebuffers[] = {multisampled_, resolved_};
    glDeleteFramebuffers(2, framebuffers);
}

void RenderTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, multisampled_); }

gl::RgbaImage RenderTarget::read() const {
    // The blit averages the samples into resolved_. Source and destination rectangles are equal,
    // as a multisample resolve does not scale.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The resolved framebuffer was the blit's destination; it has to become the read source before
    // the pixels are fetched.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_);
    gl::RgbaImage image{size_, gl::read_pixels(size_)};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

gl::RgbaImage read_window_frame(const sdl::Window& window) {
    const glm::ivec2 size = window.drawable_size();
    return {size, gl::read_pixels(size)};
}

std::filesystem::path GlRig::test_assets() {
    const std::filesystem::path root = VORLA_RIG_ASSETS_DIR;
    std::filesystem::create_directories(root / "images");
    copy_fonts(std::filesystem::path(VORLA_GAME_ASSETS_DIR) / "fonts", root / "fonts");
    write_dot_sprite(root / "images" / "dot.png");
    return root;
}

std::unique_ptr<GlRig> GlRig::open(glm::ivec2 size, std::string& error, bool gles, int samples) {
    auto rig = std::make_unique<GlRig>();
    rig->window = open_offscreen_window(size, error, gles, samples);
    if (!rig->window) return nullptr;
    // The renderer keeps to a log inside the rig, which lives on the heap and so does not move
    // when the pointer is returned. Members are destroyed in reverse order, so the renderer goes
    // before both the log and the window with its context.
    rig->renderer = std::make_unique<gl::Renderer>(test_assets(), &rig->log);
    if (!rig->renderer->ok()) {
        // The message is copied out here because returning destroys the renderer that holds it.
        error = rig->renderer->error();
        return nullptr;
    }
    add_hud(rig->scene);
    add_track_camera(rig->scene);
    add_track(rig->scene, 6);
    add_ball(rig->scene, {0, 1.2f, 4});
    return rig;
}

gl::RgbaImage GlRig::draw(const engine::Scene& scene) {
    renderer->draw(scene, window->drawable_size());
    // Read before the swap: afterwards the contents of the back buffer are undefined.
    gl::RgbaImage frame = read_window_frame(*window);
    window->swap();
    return frame;
}

gl::RgbaImage GlRig::draw(const engine::Scene& scene, glm::ivec2 size) {
    RenderTarget target(size, window->samples());
    // An incomplete framebuffer gives an empty image, which callers can tell by its missing
    // pixels.
    if (!target.ok()) return {};
    target.bind();
    renderer->draw(scene, size);
    return target.read();
}

std::vector<std::uint8_t> GlRig::reference_frame() const {
    const glm::ivec2 size = this->size();
    if (window->samples() == 0) return gl::read_pixels(size);
    GLuint colour = 0, framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // The window's own format: OpenGL ES resolves into nothing else.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, size.x, size.y);
    glGenFramebuffers(1, &framebuffer);
    // Binding just the draw side leaves the read side free for the window, the source of the blit.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    auto pixels = gl::read_pixels(size);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    return pixels;
}

} // namespace vorla::test
