#pragma once
// Real pieces the audio tests share: a scratch folder, a log that keeps its lines, the
// committed clips, and SDL's dummy audio driver (a real mixer without a sound card).
#include "platform/core/log.h"
#include "support/recording_log.h"
#include "support/scratch_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorla::test {

inline std::filesystem::path committed_sounds() { return VORLA_SOUNDS_DIR; }

// A scratch folder that clip files are written or copied into.
class ClipFolder : public ScratchFolder {
public:
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream(path() / name, std::ios::binary) << bytes;
    }
    void copy_in(const std::filesystem::path& file) const {
        std::filesystem::copy_file(file, path() / file.filename());
    }
};

using KeptLog = RecordingLog;

// SDL reads the driver name when its audio starts, so set it before making a device.
inline void use_audio_driver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }

// The mixer plays on its own thread in real time; wait for it, within reason.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace vorla::test
