#include "backend/sdl/advert_hold.h"

#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "engine/scene.h"

namespace vorla::sdl {

void AdvertHold::frame(double wall_seconds) {
    holding_ = overlay_.showing();
    audio_.hold(holding_);
    if (!holding_) scene_.frame(wall_seconds);
    overlay_.tick(wall_seconds);
}

void AdvertHold::end_of_frame() {
    if (!holding_) scene_.end_of_frame();
}

} // namespace vorla::sdl
