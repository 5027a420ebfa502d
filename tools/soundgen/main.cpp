// Writes every sound clip of the game into one folder:
//   vorla_soundgen <folder>
// The build's "sounds" target runs it on assets/sounds.
#include "clips.h"
#include "wav_file.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    using namespace vorla::soundgen;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (const ClipRecipe& clip : catalogue()) {
            const Signal signal = clip.make();
            write_wav(folder / clip.file, signal);
            std::printf("%-18s %5.2f s  %s\n", clip.file.c_str(), time_of(signal.size()), clip.use.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorla_soundgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
