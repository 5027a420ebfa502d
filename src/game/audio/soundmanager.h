#pragma once
#include "engine/audio.h"
#include "game/context.h"

#include <array>
#include <vector>

namespace vorla::game {

// Sound effects by number, the background music, and the two switches kept in the
// settings store.
class soundmanager : public GameComponent, public SingleInstance<soundmanager> {
public:
    explicit soundmanager(Context& context) : GameComponent(context) {}
    ~soundmanager() override { withdraw(this); }

    std::vector<engine::AudioClip> sounds;
    engine::GameObject* musicobject = nullptr;
    engine::AudioSource* soundeffect = nullptr;
    std::array<engine::AudioSource*, 2> music{};

    void play(int value);
    // Actions of the two switches on the menu.
    void processmusic();
    void processsoundeffect();

protected:
    void on_create() override;
    void on_first_frame() override;

private:
    void processmusicimage();
    void processsoundeffectimage();
    void setmusic(bool on);

    engine::AudioSource* player = nullptr;
};

} // namespace vorla::game
