/*
 * Plays sounds through SDL_mixer for sources known to callers by id. Clips are decoded once,
 * cached under the name they were asked for and handed out as shared data. play() uses the one
 * channel its source has claimed, while one-shots take a channel from a common group, with the
 * source noted per channel so that it can be silenced later. When the mixer does not open, loads
 * give clips without data, which the play calls ignore.
 */
#include "backend/sdl/sdl_mixer_device.h"

#include "platform/core/clip_file.h"
#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace vorla::platform {

// Owned by the device's cache; clips share it. The device frees the samples before it
// closes the mixer, so a clip kept longer than the device turns silent instead of dangling.
struct SdlMixerDevice::Chunk final : engine::AudioClipData {
    explicit Chunk(Mix_Chunk* c) : chunk(c) {}
    ~Chunk() override { release(); }
    // Clearing the pointer lets the device free the samples early: the destructor, run when the
    // last clip goes, then finds null and does not free them twice.
    void release() {
        if (chunk) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_Chunk* chunk;
};

namespace {

constexpr int one_shot_group = 1;

// Runs on the mixer thread for every piece of a voice's channel that gets mixed.
void count_mixed(int /*channel*/, void* /*stream*/, int length, void* voice) {
    // Relaxed order is enough, since no other data is read on the strength of this counter.
    static_cast<std::atomic<std::uint64_t>*>(voice)->fetch_add(static_cast<std::uint64_t>(length),
                                                               std::memory_order_relaxed);
}

} // namespace

// Null both for a clip without Chunk data and for one whose samples were released, so callers need
// one check for either.
Mix_Chunk* SdlMixerDevice::chunk_of(const engine::AudioClip& clip) {
    const auto* data = clip.data_as<Chunk>();
    return data ? data->chunk : nullptr;
}

SdlMixerDevice::SdlMixerDevice(std::filesystem::path sound_folder, Log& log)
    : SdlMixerDevice(std::move(sound_folder), log, Settings{}) {}

SdlMixerDevice::SdlMixerDevice(std::filesystem::path sound_folder, Log& log, Settings settings)
    : folder_(std::move(sound_folder)), log_(log) {
    open(settings);
}

SdlMixerDevice::~SdlMixerDevice() {
    if (available_) {
        // -1 halts every channel, so nothing still plays the samples when they are freed.
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : chunks_) chunk->release();
        Mix_CloseAudio();
    }
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerDevice::open(const Settings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.write(std::string("Audio unavailable, playing without sound: ") + SDL_GetError());
        return;
    }
    // Set before the mixer is tried, so that the destructor undoes the SDL start even if
    // Mix_OpenAudio fails.
    sdl_audio_ = true;
    if (Mix_OpenAudio(settings.frequency, MIX_DEFAULT_FORMAT, 2, settings.buffer_frames) != 0) {
        log_.write(std::string("Audio unavailable, playing without sound: ") + Mix_GetError());
        return;
    }
    available_ = true;

    Uint16 format = 0;
    int channels = 0;
    // The device may run at other values than those asked for, and positions must be worked out
    // from the real ones. 16-bit stereo gives 16 / 8 * 2 = 4 bytes per frame.
    Mix_QuerySpec(&frequency_, &format, &channels);
    frame_bytes_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;

    // With the default 4 voices and 16 one-shot channels, channels 0 to 3 are reserved, so that a
    // play on "any channel" skips them, and 4 to 19 form the one-shot group.
    first_one_shot_ = settings.voices;
    const int total = settings.voices + settings.one_shot_channels;
    Mix_AllocateChannels(total);
    Mix_ReserveChannels(settings.voices);
    Mix_GroupChannels(first_one_shot_, total - 1, one_shot_group);
    for (int channel = 0; channel < settings.voices; ++channel) {
        // Voices sit on the heap because sources and the mixer callback hold pointers into them,
        // which must survive the vector growing.
        voices_.push_back(std::make_unique<Voice>());
        voices_.back()->channel = channel;
    }
    // 0 stands for no owner; source ids start at 1.
    one_shot_owner_.assign(static_cast<std::size_t>(settings.one_shot_channels), 0);
}

engine::AudioClip SdlMixerDevice::load(std::string_view file) {
    if (!available_) return engine::AudioClip(std::string(file), nullptr);
    if (auto cached = chunks_.find(file); cached != chunks_.end())
        return engine::AudioClip(std::string(file), cached->second);
    return decode(file);
}

engine::AudioClip SdlMixerDevice::decode(std::string_view file) {
    const auto path = find_clip_file(folder_, file, log_);
    // Failures are not cached, so the next load of the same name searches and decodes again.
    if (!path) return engine::AudioClip(std::string(file), nullptr);
    Mix_Chunk* chunk = Mix_LoadWAV(path->string().c_str());
    if (!chunk) {
        log_.write(unreadable_clip_line(*path, Mix_GetError()));
        return engine::AudioClip(std::string(file), nullptr);
    }
    auto data = std::make_shared<Chunk>(chunk);
    chunks_.emplace(std::string(file), data);
    return engine::AudioClip(std::string(file), std::move(data));
}

engine::AudioDevice::SourceId SdlMixerDevice::add_source(std::string_view name) {
    const SourceId id = next_id_++;
    sources_[id].name = std::string(name);
    return id;
}

void SdlMixerDevice::remove_source(SourceId id) {
    Source* source = find(id);
    if (!source) return;
    // Halted before the voice is given up, or the next source to claim the channel would inherit a
    // sound still playing.
    silence(id, *source);
    if (source->voice) source->voice->owner = 0;
    sources_.erase(id);
}

void SdlMixerDevice::play_one_shot(SourceId id, const engine::AudioClip& clip) {
    const Source* source = find(id);
    Mix_Chunk* chunk = chunk_of(clip);
    if (!source || !source->enabled || !chunk) return;
    // -1 picks a free channel outside the reserved ones; a negative result means none was to be
    // had.
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        // Every one-shot channel is busy: the oldest sound has had its moment.
        channel = Mix_GroupOldest(one_shot_group);
        if (channel >= 0) channel = Mix_PlayChannel(channel, chunk, 0);
    }
    // Each new sound overwrites the note. One that ended by itself leaves its id behind, which
    // does no harm: silence() then halts an idle channel.
    if (channel >= first_one_shot_) one_shot_owner_[static_cast<std::size_t>(channel - first_one_shot_)] = id;
}

void SdlMixerDevice::play(SourceId id, const engine::AudioClip& clip, bool loop) {
    Source* source = find(id);
    Mix_Chunk* chunk = chunk_of(clip);
    if (!source || !source->enabled || !chunk) return;
    Voice* voice = voice_for(id, *source);
    if (!voice) return;
    // Halting also drops the old counting effect; the new one is in place before the
    // first byte is mixed, so the position starts at zero.
    Mix_HaltChannel(voice->channel);
    voice->mixed_bytes.store(0, std::memory_order_relaxed);
    // The length after conversion to the mixer's format, the same bytes count_mixed adds up.
    voice->clip_bytes = chunk->alen;
    Mix_RegisterEffect(voice->channel, count_mixed, nullptr, &voice->mixed_bytes);
    Mix_PlayChannel(voice->channel, chunk, loop ? -1 : 0);
}

void SdlMixerDevice::stop(SourceId id) {
    const Source* source = find(id);
    // The source keeps its channel for the next play(), and its one-shots ring on.
    if (source && source->voice) Mix_HaltChannel(source->voice->channel);
}

void SdlMixerDevice::set_enabled(SourceId id, bool enabled) {
    Source* source = find(id);
    if (!source) return;
    // Enabling only permits new sounds; what was cut off does not resume.
    source->enabled = enabled;
    if (!enabled) silence(id, *source);
}

int SdlMixerDevice::one_shots_playing() const {
    if (!available_) return 0;
    int playing = 0;
    // For a single channel Mix_Playing gives 1 or 0, so the sum is a count.
    for (std::size_t i = 0; i < one_shot_owner_.size(); ++i)
        playing += Mix_Playing(first_one_shot_ + static_cast<int>(i));
    return playing;
}

bool SdlMixerDevice::voice_playing(SourceId id) const {
    const Source* source = find(id);
    return source && source->voice && Mix_Playing(source->voice->channel) != 0;
}

std::optional<double> SdlMixerDevice::voice_position(SourceId id) const {
    // This also covers an unknown id and a source without a voice, so the lookup below cannot be
    // null.
    if (!voice_playing(id)) return std::nullopt;
    const Voice& voice = *find(id)->voice;
    if (voice.clip_bytes == 0) return 0.0;
    // The count runs on through loops, and the remainder is the place in the current pass. At
    // 22050 Hz with 4-byte frames, a clip of 88200 bytes lasts one second; 132300 bytes mixed
    // leave 44100, or 11025 frames, or 0.5 s.
    const std::uint64_t into_clip = voice.mixed_bytes.load(std::memory_order_relaxed) % voice.clip_bytes;
    // The position in whole sample frames.
    const std::uint64_t frames = into_clip / static_cast<std::uint64_t>(frame_bytes_);
    return static_cast<double>(frames) / frequency_;
}

SdlMixerDevice::Source* SdlMixerDevice::find(SourceId id) {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : &it->second;
}

const SdlMixerDevice::Source* SdlMixerDevice::find(SourceId id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : &it->second;
}

// A source keeps the channel it first played on until it is removed.
SdlMixerDevice::Voice* SdlMixerDevice::voice_for(SourceId id, Source& source) {
    if (source.voice) return source.voice;
    for (auto& voice : voices_) {
        if (voice->owner != 0) continue;
        voice->owner = id;
        source.voice = voice.get();
        return source.voice;
    }
    // Logged once per source, as a source without a voice comes through here on every play().
    if (!source.told_no_voice) {
        log_.write("Sound source \"" + source.name + "\" has no free channel and stays silent");
        source.told_no_voice = true;
    }
    return nullptr;
}

void SdlMixerDevice::silence(SourceId id, Source& source) {
    if (!available_) return;
    if (source.voice) Mix_HaltChannel(source.voice->channel);
    for (std::size_t i = 0; i < one_shot_owner_.size(); ++i) {
        if (one_shot_owner_[i] != id) continue;
        Mix_HaltChannel(first_one_shot_ + static_cast<int>(i));
        one_shot_owner_[i] = 0;
    }
}

} // namespace vorla::platform
