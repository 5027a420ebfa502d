#pragma once
#include "game/context.h"
#include "platform/core/clip_saver.h"

#include <deque>
#include <memory>
#include <vector>

namespace vorla::platform {
class CapturedFrame;
class ScreenCapture;
} // namespace vorla::platform

namespace vorla::game {

struct screenshotdata {
    std::shared_ptr<vorla::platform::CapturedFrame> texture;
};

// How the captures are taken and what a clip keeps.
struct captureshape {
    long long budgetbytes = 64ll * 1024 * 1024;
    int everyframes = 1;    // one capture every this many rendered frames
    double clipseconds = 4; // the end of a game kept for a clip
};

// One frame of a clip and the scene time it was captured at.
struct clipframe {
    std::shared_ptr<vorla::platform::CapturedFrame> texture;
    double time = 0;
};

// The frames of a clip with their pixels (one list a frame, taken), each shown until the
// next was captured. Frames of another size than the last (before a resize) are left out.
std::vector<vorla::platform::ClipImage> clipimages(const std::vector<clipframe>& frames,
                                                   std::vector<std::vector<std::uint8_t>>& pixels);

// Captures the rendered frames, one every `everyframes` from the second frame on. Captures are large, so it keeps as
// many as its memory budget holds; past that the oldest goes and its memory is reused, so
// memory stays flat however long the game runs. When a game is over (its end card has
// gone) the captures of its last seconds are kept aside for a clip, inside the same budget.
class recordmanager : public GameComponent {
public:
    recordmanager(Context& context, vorla::platform::ScreenCapture* screen, captureshape shape)
        : GameComponent(context), screen_(screen), shape_(shape) {}
    recordmanager(Context& context, vorla::platform::ScreenCapture* screen, long long budgetbytes)
        : recordmanager(context, screen, captureshape{budgetbytes}) {}

    std::deque<screenshotdata> screenshots;

    // Everything the captures hold: the list and the kept clip.
    std::size_t heldbytes() const;
    // The last finished game's final seconds, oldest first; while no game has finished,
    // the latest seconds captured.
    std::vector<clipframe> lastgameclip() const;

protected:
    void on_first_frame() override { start("readpixelsroutine", readpixelsroutine()); }

private:
    engine::Routine readpixelsroutine();
    void keeplastgame();
    std::vector<clipframe> latest() const;
    void capture();

    vorla::platform::ScreenCapture* screen_;
    captureshape shape_;
    std::deque<double> times_; // beside `screenshots`, one a capture
    std::vector<clipframe> kept_;
    bool wasplaying_ = false;
    long long frames_ = 0;
};

} // namespace vorla::game
