#pragma once
// Mesa's shader cache on disk, as tests of the start's warm-up count it: a folder new for
// the test, and its files once the driver's writer thread is done.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vorla::test {

// Before the driver loads (it reads where its cache is then): the cache goes to `folder`.
inline void use_shader_cache(const std::filesystem::path& folder) {
    setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
    unsetenv("MESA_SHADER_CACHE_DISABLE");
}

inline std::size_t files_in(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The driver writes its cache on a thread of its own: the count once it stops changing.
inline std::size_t settled_files(const std::filesystem::path& folder) {
    std::size_t count = files_in(folder);
    for (int quiet = 0, tries = 0; quiet < 5 && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const std::size_t now = files_in(folder);
        quiet = now == count ? quiet + 1 : 0;
        count = now;
    }
    return count;
}

} // namespace vorla::test
