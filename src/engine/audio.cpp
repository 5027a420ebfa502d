#include "engine/audio.h"

#include "engine/game_object.h"

namespace vorla::engine {

AudioSource::~AudioSource() {
    if (id_ != 0) device_.remove_source(id_);
}

void AudioSource::play() {
    start_settled_ = true;
    if (audible()) device_.play(id_, clip, loop);
}

void AudioSource::stop() {
    start_settled_ = true;
    if (id_ != 0) device_.stop(id_);
}

void AudioSource::play_one_shot(const AudioClip& one_shot) {
    if (audible()) device_.play_one_shot(id_, one_shot);
}

void AudioSource::on_create() { id_ = device_.add_source(object().name()); }

void AudioSource::on_enable() { device_.set_enabled(id_, true); }

void AudioSource::on_disable() {
    start_settled_ = true;
    device_.set_enabled(id_, false);
}

// The start waits for the first update, after every first-frame step has run, so a
// controller that switches music off on its first frame keeps it from ever starting.
void AudioSource::on_update() {
    if (start_settled_) return;
    start_settled_ = true;
    if (play_on_start) play();
}

} // namespace vorla::engine
