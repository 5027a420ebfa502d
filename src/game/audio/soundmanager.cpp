/*
 * Plays one-shot sounds through the audio source on its own object and keeps two on/off switches
 * in the settings store, where 1 means off and other values mean on. Flipping a switch writes the
 * store first, then sets the sources and the menu icon from the value read back, so what is heard
 * and what is shown follow the same stored number.
 */
#include "game/audio/soundmanager.h"

#include "engine/game_object.h"
#include "game/ui/uimanager.h"

namespace vorla::game {

void soundmanager::on_create() {
    publish_if_empty(this);
    player = object().get<engine::AudioSource>();
}

void soundmanager::on_first_frame() {
    // Only a stored "off" is applied here; with any other value the sources keep the enabled state
    // they already had.
    if (ctx.get_int("soundeffect") == 1 && soundeffect) soundeffect->set_enabled(false);
    if (ctx.get_int("music") == 1)
        for (engine::AudioSource* source : music)
            if (source) source->set_enabled(false);
    processmusicimage();
    processsoundeffectimage();
}

void soundmanager::play(int value) {
    ctx.trace.record("sound", {{"index", value}});
    // A number outside the list plays nothing.
    if (!player || value < 0 || value >= static_cast<int>(sounds.size())) return;
    player->play_one_shot(sounds[value]);
}

void soundmanager::setmusic(bool on) {
    for (engine::AudioSource* source : music)
        if (source) source->set_enabled(on);
    if (!on) return;
    for (engine::AudioSource* source : music)
        if (source) source->play();
}

void soundmanager::processmusic() {
    // A stored 0 gives (0 + 1) % 2 = 1, which is off, and a stored 1 gives 0, which is on.
    const int v = (ctx.get_int("music") + 1) % 2;
    ctx.set_int("music", v);
    setmusic(ctx.get_int("music") != 1);
    processmusicimage();
}

void soundmanager::processsoundeffect() {
    const int v = (ctx.get_int("soundeffect") + 1) % 2;
    ctx.set_int("soundeffect", v);
    if (soundeffect) soundeffect->set_enabled(ctx.get_int("soundeffect") != 1);
    processsoundeffectimage();
}

namespace {
// Shows the icon of the stored value and hides the other.
void show_icon(const std::array<engine::GameObject*, 2>& icons, int stored) {
    const int v = stored == 1 ? 1 : 0; // a value the game never writes reads as on
    if (icons[v]) icons[v]->set_active(true);
    // (v + 1) % 2 is the other index of the pair: 1 for 0, and 0 for 1.
    if (icons[(v + 1) % 2]) icons[(v + 1) % 2]->set_active(false);
}
} // namespace

void soundmanager::processmusicimage() { show_icon(uimanager::ins()->sound.musicobjects, ctx.get_int("music")); }

void soundmanager::processsoundeffectimage() {
    show_icon(uimanager::ins()->sound.soundeffectobjects, ctx.get_int("soundeffect"));
}

} // namespace vorla::game
