#pragma once
#include <functional>
#include <string>

namespace vorla::web {

// A folder of the page's file system kept in the browser's IndexedDB, so the device's
// leaderboard and the analytics journals outlive the visit. Files are written to memory
// first and copied to IndexedDB every few seconds and when the page hides; a copy asked for
// while one runs follows it. What was written since the last copy is lost
// with a killed tab: the settings, which must not be, have their own store.
class PersistentFolder {
public:
    // Mounts `path` and loads what IndexedDB holds for it, then calls `ready` (with false
    // when the browser refused storage: the game then plays with files kept in memory).
    static void open(const std::string& path, std::function<void(bool stored)> ready);
};

} // namespace vorla::web
