/*
 * Holds one advert at a time and counts game seconds until its close is due. Both a new present()
 * and a late enough tick() end the current advert through close(), which runs its callback once.
 */
#include "backend/headless/headless_advert_presenter.h"

namespace vorla::platform {

HeadlessAdvertPresenter::HeadlessAdvertPresenter(double close_after_seconds) : close_after_(close_after_seconds) {}

void HeadlessAdvertPresenter::present(std::shared_ptr<const AdvertCreative> creative, std::function<void()> on_closed) {
    // The old advert's callback runs before the new one's is stored.
    if (showing()) close();
    creative_ = std::move(creative);
    on_closed_ = std::move(on_closed);
    shown_for_ = 0.0;
}

void HeadlessAdvertPresenter::tick(double seconds) {
    if (!showing()) return;
    shown_for_ += seconds;
    if (shown_for_ >= close_after_) close();
}

void HeadlessAdvertPresenter::close() {
    // Cleared before the call, which may present the next advert at once.
    creative_.reset();
    auto on_closed = std::move(on_closed_);
    on_closed_ = nullptr;
    if (on_closed) on_closed();
}

} // namespace vorla::platform
