#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorla::platform {

// One frame of a clip of play: RGBA, top row first, and how long it shows.
struct ClipImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int milliseconds = 0;
};

// How a save ended: the file written, or why nothing was.
struct ClipResult {
    bool saved = false;
    std::string file;
    std::string message; // for the player
};

// Saves a clip of play as one animated image in the player's pictures folder. The work runs
// off the main thread; `progress` (0 to 1) and `done` are called on the main thread.
class ClipSaver {
public:
    virtual ~ClipSaver() = default;
    // False (and nothing called) while an earlier save is still under way.
    virtual bool save(std::vector<ClipImage> frames, std::function<void(float)> progress,
                      std::function<void(const ClipResult&)> done) = 0;
};

} // namespace vorla::platform
