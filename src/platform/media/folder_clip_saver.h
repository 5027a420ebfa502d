#pragma once
#include "platform/core/clip_saver.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace vorla::platform {

class MainThreadQueue;

// Saves clips as animated WebP files named vorla-<date>-<time>.webp in a folder (made when
// absent), one save at a time on a thread of its own. Progress and the result are posted to
// the main-thread queue. The folder is asked for at each save: nothing means there is none.
class FolderClipSaver final : public ClipSaver {
public:
    using FolderLookup = std::function<std::optional<std::filesystem::path>()>;
    FolderClipSaver(FolderLookup folder, MainThreadQueue& queue);
    ~FolderClipSaver() override; // waits for a save under way
    FolderClipSaver(const FolderClipSaver&) = delete;
    FolderClipSaver& operator=(const FolderClipSaver&) = delete;

    bool save(std::vector<ClipImage> frames, std::function<void(float)> progress,
              std::function<void(const ClipResult&)> done) override;
    bool busy() const;

private:
    FolderLookup folder_;
    MainThreadQueue& queue_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> busy_;
};

// Where a new clip goes in `folder`, made when absent: a name of this moment not yet taken.
// Sets `problem` (for the player) and gives nothing when the folder cannot be made.
std::optional<std::filesystem::path> new_clip_file(const std::filesystem::path& folder, std::string& problem);

} // namespace vorla::platform
