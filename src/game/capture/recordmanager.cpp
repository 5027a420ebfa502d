#include "game/capture/recordmanager.h"

#include "platform/core/screen_capture.h"

namespace vorla::game {

std::size_t recordmanager::heldbytes() const {
    std::size_t total = 0;
    for (const auto& s : screenshots) total += s.texture ? s.texture->bytes() : 0;
    return total;
}

engine::Routine recordmanager::readpixelsroutine() {
    for (;;) {
        co_await engine::end_of_frame();
        if (!screen_) continue;
        // What the next capture will hold: as much as the last one, if its size is unchanged.
        long long frame_bytes = 4LL * screen_->screen_width() * screen_->screen_height();
        if (!screenshots.empty() && screenshots.back().texture &&
            screenshots.back().texture->width() == screen_->screen_width() &&
            screenshots.back().texture->height() == screen_->screen_height())
            frame_bytes = static_cast<long long>(screenshots.back().texture->bytes());
        // The oldest capture gives way once another would pass the budget; at least one is kept.
        std::shared_ptr<vorla::platform::CapturedFrame> reuse;
        while (!screenshots.empty() && static_cast<long long>(heldbytes()) + frame_bytes > budgetbytes_) {
            reuse = std::move(screenshots.front().texture);
            screenshots.pop_front();
        }
        screenshots.push_back({});
        screenshots.back().texture = screen_->capture(std::move(reuse));
    }
}

} // namespace vorla::game
