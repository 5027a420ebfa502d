#pragma once
#include "engine/component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorla::engine {

// Decoded sound data; each backend derives its own.
class AudioClipData {
public:
    virtual ~AudioClipData() = default;
};

// A loaded sound, cheap to copy. Empty when its file was missing or unreadable: playing an
// empty clip does nothing, so a lost file costs a sound, never the game.
class AudioClip {
public:
    AudioClip() = default;
    AudioClip(std::string name, std::shared_ptr<const AudioClipData> data)
        : name_(std::move(name)), data_(std::move(data)) {}

    // The file name the clip was loaded from (kept on an empty clip too, for messages).
    const std::string& name() const { return name_; }
    bool empty() const { return data_ == nullptr; }

    // The backend's data, or null when empty or made by another backend.
    template <typename T>
    const T* data_as() const {
        return dynamic_cast<const T*>(data_.get());
    }

private:
    std::string name_;
    std::shared_ptr<const AudioClipData> data_;
};

// The sound output, implemented by a backend. Each source has one voice of its own (started
// with play, stopped with stop) and any number of one-shots layered over it. A switched-off
// source is silent: switching it off stops its voice and its one-shots, and plays it receives
// while off are ignored. Main thread only; the device outlives every source that uses it.
class AudioDevice {
public:
    using SourceId = std::uint32_t;

    virtual ~AudioDevice() = default;

    // A clip from the device's sound folder. A file that is missing, unreadable or named
    // outside the folder gives an empty clip and one log line naming it.
    virtual AudioClip load(std::string_view file) = 0;

    // Never returns 0, so 0 can mean "no source".
    virtual SourceId add_source(std::string_view name) = 0;
    virtual void remove_source(SourceId source) = 0;

    virtual void play_one_shot(SourceId source, const AudioClip& clip) = 0;
    // The source's voice plays the clip from its beginning, replacing what it played.
    virtual void play(SourceId source, const AudioClip& clip, bool loop) = 0;
    virtual void stop(SourceId source) = 0;
    virtual void set_enabled(SourceId source, bool enabled) = 0;
};

// A sound emitter on an object. The component's enabled flag is the on/off switch:
// switching it off silences it, and switching it back on leaves it quiet until play().
class AudioSource : public Component {
public:
    explicit AudioSource(AudioDevice& device) : device_(device) {}
    ~AudioSource() override;

    AudioClip clip;
    bool loop = false;
    // Starts `clip` at the source's first update, unless it was switched off, played or
    // stopped before then.
    bool play_on_start = false;

    // `clip` from the beginning.
    void play();
    void stop();
    // Layered over whatever still sounds; nothing while switched off.
    void play_one_shot(const AudioClip& one_shot);

    // The device's id for this source; 0 until the source is created.
    AudioDevice::SourceId source_id() const { return id_; }

protected:
    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_update() override;

private:
    bool audible() const { return id_ != 0 && active_and_enabled(); }

    AudioDevice& device_;
    AudioDevice::SourceId id_ = 0;
    // Whether play_on_start has had its say (or been overruled by play, stop or a switch-off).
    bool start_settled_ = false;
};

} // namespace vorla::engine
