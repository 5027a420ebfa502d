#pragma once
#include <functional>
#include <string>

namespace vorla::web {

// A folder of the page's file system kept in the browser's IndexedDB, so the settings,
// the device's leaderboard and the analytics journals survive a reload, a killed tab and a
// new browser process. Files are written to memory first; persist() copies what changed to
// IndexedDB in the background, and a call while a copy runs queues one more copy after it.
class PersistentFolder {
public:
    // Mounts `path` and loads what IndexedDB holds for it, then calls `ready` (with false
    // when the browser refused storage: the game then plays with files kept in memory).
    static void open(const std::string& path, std::function<void(bool stored)> ready);

    // Starts copying the folder's changes to IndexedDB.
    static void persist();
};

} // namespace vorla::web
