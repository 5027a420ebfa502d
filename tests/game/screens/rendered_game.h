#pragma once
// A whole game drawn by the real renderer into an offscreen window, frame by frame on the
// simulated 60 fps clock, in the window loop's order: frame, draw, end of frame, swap.
#include "backend/gl/png_io.h"
#include "backend/gl/renderer.h"
#include "backend/sdl/window.h"
#include "support/game_fixture.h"

#include <memory>
#include <string>

namespace vorla::test {

class RenderedGame {
public:
    // Null with `error` set when no offscreen context could be made.
    // The screen's safe area is the window less `insets` (drawable pixels), as a phone's
    // notch and home bar leave it; the game has `services`.
    static std::unique_ptr<RenderedGame> open(glm::ivec2 size, std::uint64_t seed, std::string& error,
                                              const gl::SafeInsets& insets = {}, game::Services services = {});

    // One frame; with `capture` the frame drawn is read back into last_frame().
    void frame(bool capture = false);
    // The scene as it stands drawn again, with no time passing: what a change of looks alone
    // (a text hidden, say) does to the frame.
    gl::RgbaImage redraw();
    // Frames until `seconds` of game time have passed; the last one is captured.
    void run(double seconds);
    // Frames until `done` holds, at most `limit` seconds; the last one is captured.
    template <typename F>
    bool run_until(F done, double limit) {
        const double until = game().scene().time() + limit;
        while (!done()) {
            if (game().scene().time() >= until) return false;
            frame(true);
        }
        return true;
    }

    Game& game() { return *game_; }
    const gl::RgbaImage& last_frame() const { return last_frame_; }

private:
    std::unique_ptr<sdl::Window> window_;
    platform::NullLog log_;
    std::unique_ptr<gl::Renderer> renderer_;
    std::unique_ptr<Game> game_;
    gl::RgbaImage last_frame_;
    gl::SafeInsets insets_;
};

} // namespace vorla::test
