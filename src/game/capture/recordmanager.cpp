#include "game/capture/recordmanager.h"

#include "game/rules/manager.h"
#include "platform/core/screen_capture.h"

#include <algorithm>
#include <cmath>

namespace vorla::game {

std::vector<vorla::platform::ClipImage> clipimages(const std::vector<clipframe>& frames,
                                                   std::vector<std::vector<std::uint8_t>>& pixels) {
    std::vector<vorla::platform::ClipImage> out;
    int shown_ms = 33; // the last frame shows as long as the one before it
    for (std::size_t i = 0; i < frames.size() && i < pixels.size(); ++i) {
        const auto& frame = *frames[i].texture;
        if (frame.width() != frames.back().texture->width() || frame.height() != frames.back().texture->height())
            continue;
        if (i + 1 < frames.size())
            shown_ms = std::max(1, int(std::lround((frames[i + 1].time - frames[i].time) * 1000)));
        out.push_back({frame.width(), frame.height(), std::move(pixels[i]), shown_ms});
    }
    return out;
}

std::size_t recordmanager::heldbytes() const {
    std::size_t total = 0;
    for (const auto& s : screenshots) total += s.texture ? s.texture->bytes() : 0;
    // A kept frame may still be in the list too (the list only loses its oldest, so those
    // not older than its first); it counts once.
    for (const auto& k : kept_)
        if (k.texture && (times_.empty() || k.time < times_.front())) total += k.texture->bytes();
    return total;
}

std::vector<clipframe> recordmanager::latest() const {
    std::vector<clipframe> out;
    if (times_.empty()) return out;
    // A little inside the span, so a frame exactly clipseconds old stays out whatever the rounding.
    const double from = times_.back() - shape_.clipseconds + 1e-6;
    for (std::size_t i = 0; i < screenshots.size(); ++i)
        if (times_[i] > from && screenshots[i].texture) out.push_back({screenshots[i].texture, times_[i]});
    return out;
}

std::vector<clipframe> recordmanager::lastgameclip() const { return kept_.empty() ? latest() : kept_; }

void recordmanager::keeplastgame() {
    kept_.clear(); // the clip before goes first, so its memory is free for this one
    kept_ = latest();
}

engine::Routine recordmanager::readpixelsroutine() {
    for (;;) {
        co_await engine::end_of_frame();
        if (!screen_) continue;
        // A game is over once its end card has gone and the restart menu shows.
        const bool playing = manager::ins() && manager::ins()->gameactive;
        if (wasplaying_ && !playing) keeplastgame();
        wasplaying_ = playing;
        // The first frame goes out uncaptured: a software renderer builds the copy's shader at
        // its first use, which would hold up the first picture the player sees.
        const long long frame = frames_++;
        if (frame > 0 && (frame - 1) % shape_.everyframes == 0) capture();
    }
}

void recordmanager::capture() {
    // What the next capture will hold: as much as the last one, if its size is unchanged.
    const int width = screen_->capture_width(), height = screen_->capture_height();
    long long frame_bytes = 4LL * width * height;
    if (!screenshots.empty() && screenshots.back().texture && screenshots.back().texture->width() == width &&
        screenshots.back().texture->height() == height)
        frame_bytes = static_cast<long long>(screenshots.back().texture->bytes());
    // The oldest capture gives way once another would pass the budget; at least one is kept.
    std::shared_ptr<vorla::platform::CapturedFrame> reuse;
    while (!screenshots.empty() && static_cast<long long>(heldbytes()) + frame_bytes > shape_.budgetbytes) {
        reuse = std::move(screenshots.front().texture);
        screenshots.pop_front();
        times_.pop_front();
    }
    screenshots.push_back({});
    times_.push_back(scene().time());
    screenshots.back().texture = screen_->capture(std::move(reuse));
}

} // namespace vorla::game
