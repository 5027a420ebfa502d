/*
 * Turns audio calls into a bounded list of events, and into trace entries when there is a trace.
 * Sources live in a map by id, and each call looks its source up first, so an unknown id does
 * nothing. Play and stop calls also update the source's looping clip, which looping() reads
 * without going through the events.
 */
#include "backend/headless/recording_audio_device.h"

#include "platform/core/clip_file.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <SDL.h>

#include <algorithm>

namespace vorla::platform {
namespace {

// Carries no samples: a non-null one marks a clip that decoded, while failed loads hold a null
// pointer.
struct RecordedClip final : engine::AudioClipData {};

// Decodes the file as the real device would, only to find out whether it can be played.
std::string wav_problem(const std::filesystem::path& path) {
    // An empty result means the file is playable. The samples belong to SDL and go back through
    // SDL_FreeWAV.
    SDL_AudioSpec layout;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.string().c_str(), &layout, &samples, &length)) return SDL_GetError();
    SDL_FreeWAV(samples);
    return {};
}

} // namespace

std::string_view to_string(AudioEvent::Action action) {
    switch (action) {
    case AudioEvent::Action::one_shot: return "one_shot";
    case AudioEvent::Action::play: return "play";
    case AudioEvent::Action::stop: return "stop";
    case AudioEvent::Action::enable: return "enable";
    case AudioEvent::Action::disable: return "disable";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::ostream& operator<<(std::ostream& out, const AudioEvent& event) {
    out << to_string(event.action) << ' ' << event.source;
    if (!event.clip.empty()) out << ' ' << event.clip;
    if (event.loop) out << " (loop)";
    return out;
}

RecordingAudioDevice::RecordingAudioDevice(std::filesystem::path sound_folder, Log& log, Trace* trace,
                                           std::size_t history)
    : folder_(std::move(sound_folder)), log_(log), trace_(trace), history_(std::max<std::size_t>(history, 1)) {}

// A clip keeps its requested name even when loading fails, so callers get a clip without data
// rather than an exception for a missing or unreadable file.
engine::AudioClip RecordingAudioDevice::load(std::string_view file) {
    std::string name(file);
    const auto path = find_clip_file(folder_, file, log_);
    if (!path) return engine::AudioClip(std::move(name), nullptr);
    if (const std::string problem = wav_problem(*path); !problem.empty()) {
        log_.write(unreadable_clip_line(*path, problem));
        return engine::AudioClip(std::move(name), nullptr);
    }
    return engine::AudioClip(std::move(name), std::make_shared<RecordedClip>());
}

engine::AudioDevice::SourceId RecordingAudioDevice::add_source(std::string_view name) {
    // Ids count up and are not reused, so a stale id cannot reach a newer source.
    const SourceId id = next_id_++;
    sources_[id].name = std::string(name);
    return id;
}

void RecordingAudioDevice::remove_source(SourceId id) { sources_.erase(id); }

// One-shots leave the source's looping clip as it is.
void RecordingAudioDevice::play_one_shot(SourceId id, const engine::AudioClip& clip) {
    const Source* source = find(id);
    if (!source || !source->enabled || clip.empty()) return;
    record({AudioEvent::Action::one_shot, source->name, clip.name()});
}

void RecordingAudioDevice::play(SourceId id, const engine::AudioClip& clip, bool loop) {
    Source* source = find(id);
    if (!source || !source->enabled || clip.empty()) return;
    // A play without loop also ends what the source looped before.
    source->looping = loop ? clip.name() : std::string();
    record({AudioEvent::Action::play, source->name, clip.name(), loop});
}

void RecordingAudioDevice::stop(SourceId id) {
    Source* source = find(id);
    if (!source) return;
    source->looping.clear();
    record({AudioEvent::Action::stop, source->name});
}

void RecordingAudioDevice::set_enabled(SourceId id, bool enabled) {
    Source* source = find(id);
    // Setting the state it already has records nothing.
    if (!source || source->enabled == enabled) return;
    source->enabled = enabled;
    // Switching off ends the loop for good: enabling again does not bring it back.
    if (!enabled) source->looping.clear();
    record({enabled ? AudioEvent::Action::enable : AudioEvent::Action::disable, source->name});
}

// Looks only at events still kept, so those trimmed or cleared are absent.
std::vector<std::string> RecordingAudioDevice::one_shots() const {
    std::vector<std::string> clips;
    for (const AudioEvent& event : events_)
        if (event.action == AudioEvent::Action::one_shot) clips.push_back(event.clip);
    return clips;
}

std::string RecordingAudioDevice::looping(std::string_view source) const {
    for (const auto& [id, s] : sources_)
        if (s.name == source && !s.looping.empty()) return s.looping;
    return {};
}

RecordingAudioDevice::Source* RecordingAudioDevice::find(SourceId id) {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : &it->second;
}

// The trace gets every event, whatever the list later drops.
void RecordingAudioDevice::record(AudioEvent event) {
    if (trace_) {
        nlohmann::json fields{{"action", to_string(event.action)}, {"source", event.source}};
        if (!event.clip.empty()) fields["clip"] = event.clip;
        if (event.action == AudioEvent::Action::play) fields["loop"] = event.loop;
        trace_->record("audio", std::move(fields));
    }
    // Trimming in bulk spares shifting the list on each event. With a history of 4096, the event
    // arriving at 8192 first drops the oldest 4096 and leaves 4097.
    if (events_.size() >= 2 * history_)
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(events_.size() - history_));
    events_.push_back(std::move(event));
}

} // namespace vorla::platform
