#pragma once
#include "engine/audio.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::platform {

class Log;
class Trace;

// One thing a recording device was told to do.
struct AudioEvent {
    enum class Action { one_shot, play, stop, enable, disable };
    Action action;
    std::string source;
    std::string clip = {}; // one_shot and play only
    bool loop = false;     // play only

    bool operator==(const AudioEvent&) const = default;
};

std::string_view to_string(AudioEvent::Action action);
std::ostream& operator<<(std::ostream& out, const AudioEvent& event);

// Plays nothing and keeps what it was asked to do, for the headless runner and for tests.
// It keeps to the rules of a real device: plays on a switched-off source and plays of an
// empty clip are silent there, so they are not recorded; stops always are. Clips load
// from real files, so a missing or broken file gives the same log line as with sound.
// With a trace, each event is also written there as an "audio" event. It keeps at least the
// latest `history` events (older ones go in bulk, so never more than twice as many): a
// session of any length stays the same size.
class RecordingAudioDevice final : public engine::AudioDevice {
public:
    static constexpr std::size_t default_history = 4096;

    RecordingAudioDevice(std::filesystem::path sound_folder, Log& log, Trace* trace = nullptr,
                         std::size_t history = default_history);

    engine::AudioClip load(std::string_view file) override;
    SourceId add_source(std::string_view name) override;
    void remove_source(SourceId source) override;
    void play_one_shot(SourceId source, const engine::AudioClip& clip) override;
    void play(SourceId source, const engine::AudioClip& clip, bool loop) override;
    void stop(SourceId source) override;
    void set_enabled(SourceId source, bool enabled) override;

    // The latest events, oldest first.
    const std::vector<AudioEvent>& events() const { return events_; }
    void clear() { events_.clear(); }
    // Clip names of the one-shots played so far, in order.
    std::vector<std::string> one_shots() const;
    // The clip the named source's voice loops now, or "" when it loops nothing.
    std::string looping(std::string_view source) const;

private:
    struct Source {
        std::string name;
        bool enabled = true;
        std::string looping;
    };

    Source* find(SourceId source);
    void record(AudioEvent event);

    std::filesystem::path folder_;
    Log& log_;
    Trace* trace_;
    std::map<SourceId, Source> sources_;
    SourceId next_id_ = 1;
    std::size_t history_;
    std::vector<AudioEvent> events_;
};

} // namespace vorla::platform
