#pragma once
#include "engine/audio.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace vorla::platform {

class Log;

// Sound through SDL_mixer. Every source's voice gets a reserved channel of its own, so the
// two music loops run side by side (Mix_Music has room for one); one-shots share a pool of
// channels and layer, and when the pool is full the oldest one-shot gives way.
//
// Without a sound card (or any audio driver) the device writes one log line and stays
// silent: loads give empty clips and every play does nothing. The mixer is process-wide,
// so keep one device at a time.
class SdlMixerDevice final : public engine::AudioDevice {
public:
    struct Settings {
        // The clips' own rate: loading them is then a copy, not a resampling (about ten
        // times faster). A card that wants another rate gets it; loads convert then.
        int frequency = 22050;
        // Frames per mixer buffer (23 ms here): the most a one-shot waits to be heard, and
        // the most two voices started in one frame can lie apart.
        int buffer_frames = 512;
        int voices = 4;
        int one_shot_channels = 16;
    };

    SdlMixerDevice(std::filesystem::path sound_folder, Log& log);
    SdlMixerDevice(std::filesystem::path sound_folder, Log& log, Settings settings);
    ~SdlMixerDevice() override;
    SdlMixerDevice(const SdlMixerDevice&) = delete;
    SdlMixerDevice& operator=(const SdlMixerDevice&) = delete;

    bool available() const { return available_; }

    engine::AudioClip load(std::string_view file) override;
    SourceId add_source(std::string_view name) override;
    void remove_source(SourceId source) override;
    void play_one_shot(SourceId source, const engine::AudioClip& clip) override;
    void play(SourceId source, const engine::AudioClip& clip, bool loop) override;
    void stop(SourceId source) override;
    void set_enabled(SourceId source, bool enabled) override;

    // Holds every voice and one-shot where it is (an advert covers the game), or lets them
    // go on from there. Sounds started while held play at once.
    void hold(bool held);
    bool held() const { return held_; }

    // What sounds right now; the mixer runs on its own thread, so these move on by themselves.
    int one_shots_playing() const;
    bool voice_playing(SourceId source) const;
    // How far into its clip the source's voice has been mixed, in seconds; nothing when the
    // voice is silent.
    std::optional<double> voice_position(SourceId source) const;

private:
    struct Chunk;
    // A reserved channel; the mixer thread counts the bytes it mixes from it.
    struct Voice {
        int channel = 0;
        SourceId owner = 0;
        std::uint32_t clip_bytes = 0;
        std::atomic<std::uint64_t> mixed_bytes{0};
    };
    struct Source {
        std::string name;
        bool enabled = true;
        Voice* voice = nullptr;
        bool told_no_voice = false;
    };

    void open(const Settings& settings);
    Source* find(SourceId source);
    const Source* find(SourceId source) const;
    Voice* voice_for(SourceId id, Source& source);
    static Mix_Chunk* chunk_of(const engine::AudioClip& clip);
    void silence(SourceId id, Source& source);
    engine::AudioClip decode(std::string_view file);

    std::filesystem::path folder_;
    Log& log_;
    bool sdl_audio_ = false;
    bool available_ = false;
    bool held_ = false;
    int frame_bytes_ = 4;
    int frequency_ = 44100;
    int first_one_shot_ = 0;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<SourceId> one_shot_owner_;
    std::map<SourceId, Source> sources_;
    SourceId next_id_ = 1;
    std::map<std::string, std::shared_ptr<Chunk>, std::less<>> chunks_;
};

} // namespace vorla::platform
