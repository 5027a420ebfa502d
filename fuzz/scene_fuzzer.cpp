// Feeds scene files to the scene loader: every input is either a scene or a SceneError that
// names the file; anything else (another exception, a crash) is a fault.
#include "scene/scene_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        vorla::scene::parse_scene(text, "fuzz.json");
    } catch (const vorla::scene::SceneError& e) {
        if (std::string_view(e.what()).substr(0, 10) != "fuzz.json:") {
            std::fprintf(stderr, "a scene error that does not name the file: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
