#pragma once

namespace vorla::engine {
class Scene;
}

namespace vorla::platform {
class SdlMixerDevice;
}

namespace vorla::sdl {

class AdvertOverlay;

// The game's share of one window frame. While the house advert covers the screen the game
// holds where it is: its clock, routines and tweens do not move and the mixer pauses every
// sound; only the advert's close timer runs, and the back key still quits. When the advert
// closes, all of it resumes from where it stopped.
class AdvertHold {
public:
    AdvertHold(engine::Scene& scene, AdvertOverlay& overlay, platform::SdlMixerDevice& audio)
        : scene_(scene), overlay_(overlay), audio_(audio) {}

    // Before drawing: the scene's frame, unless an advert shows; the advert's timer always.
    void frame(double wall_seconds);
    // After drawing: the scene's end of the frame, unless its frame was held.
    void end_of_frame();

    bool holding() const { return holding_; }

private:
    engine::Scene& scene_;
    AdvertOverlay& overlay_;
    platform::SdlMixerDevice& audio_;
    bool holding_ = false;
};

} // namespace vorla::sdl
