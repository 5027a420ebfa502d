#pragma once
#include "game/context.h"

#include <deque>
#include <memory>

namespace vorla::platform {
class CapturedFrame;
class ScreenCapture;
} // namespace vorla::platform

namespace vorla::game {

struct screenshotdata {
    std::shared_ptr<vorla::platform::CapturedFrame> texture;
};

// Captures every rendered frame. Full-screen captures are large, so it keeps as many as
// its memory budget holds; past that the oldest goes and its memory is reused, so memory
// stays flat however long the game runs.
class recordmanager : public GameComponent {
public:
    recordmanager(Context& context, vorla::platform::ScreenCapture* screen, long long budgetbytes)
        : GameComponent(context), screen_(screen), budgetbytes_(budgetbytes) {}

    std::deque<screenshotdata> screenshots;

    std::size_t heldbytes() const;

protected:
    void on_first_frame() override { start("readpixelsroutine", readpixelsroutine()); }

private:
    engine::Routine readpixelsroutine();

    vorla::platform::ScreenCapture* screen_;
    long long budgetbytes_;
};

} // namespace vorla::game
