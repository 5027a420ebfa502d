#pragma once
#include "platform/adverts/advert_sdk.h"

namespace vorla::platform {

// Stands for a player who closes every advert after the same number of game seconds.
// The headless loop calls tick() every frame. Main thread only.
class HeadlessAdvertPresenter final : public AdvertPresenter {
public:
    explicit HeadlessAdvertPresenter(double close_after_seconds = 3.0);

    void present(std::shared_ptr<const AdvertCreative> creative, std::function<void()> on_closed) override;
    void tick(double seconds);

    bool showing() const { return creative_ != nullptr; }
    // The creative on screen, or null.
    const AdvertCreative* creative() const { return creative_.get(); }

private:
    void close();

    double close_after_;
    double shown_for_ = 0.0;
    std::shared_ptr<const AdvertCreative> creative_;
    std::function<void()> on_closed_;
};

} // namespace vorla::platform
