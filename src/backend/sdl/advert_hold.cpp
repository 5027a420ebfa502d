#include "backend/sdl/advert_hold.h"

#include "backend/sdl/advert_overlay.h"
#include "backend/sdl/sdl_mixer_device.h"
#include "engine/scene.h"

namespace vorla::sdl {

void AdvertHold::frame(double wall_seconds) {
    holding_ = overlay_.showing();
    audio_.hold(holding_);
    // A held frame lasts no game time: the every-frame callbacks still look at the keys (the
    // back key quits on any screen), but no step, routine wait or tween moves on.
    scene_.frame(holding_ ? 0.0 : wall_seconds);
    overlay_.tick(wall_seconds);
}

void AdvertHold::end_of_frame() {
    if (!holding_) scene_.end_of_frame();
}

} // namespace vorla::sdl
