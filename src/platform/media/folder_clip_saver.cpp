/*
 * Saves a clip on a background thread, one at a time. save() claims the busy flag and looks up the
 * folder on the calling thread; the worker then picks a file name, writes the animation, and posts
 * progress and the result to the main-thread queue. An empty problem text means success
 * throughout.
 */
#include "platform/media/folder_clip_saver.h"

#include "platform/core/main_thread_queue.h"
#include "platform/media/webp_animation.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <ctime>

namespace vorla::platform {

std::optional<std::filesystem::path> new_clip_file(const std::filesystem::path& folder, std::string& problem) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An existing folder is not an error for create_directories, so repeated saves pass.
    if (ec || !std::filesystem::is_directory(folder)) {
        problem = fmt::format("no pictures folder at {} ({})", folder.string(), ec ? ec.message() : "not a folder");
        return std::nullopt;
    }
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::string stamp = fmt::format("vorla-{:%Y%m%d-%H%M%S}", fmt::localtime(now));
    // Clips saved within the same second share a stamp; the second gets "-2" before the extension,
    // the third "-3".
    for (int n = 1;; ++n) {
        auto file = folder / (n == 1 ? stamp + ".webp" : fmt::format("{}-{}.webp", stamp, n));
        if (!std::filesystem::exists(file, ec)) return file;
    }
}

FolderClipSaver::FolderClipSaver(FolderLookup folder, MainThreadQueue& queue)
    : folder_(std::move(folder)), queue_(queue), busy_(std::make_shared<std::atomic<bool>>(false)) {}

FolderClipSaver::~FolderClipSaver() {
    // The worker uses members of this object, so destruction waits until a running save ends.
    if (worker_.joinable()) worker_.join();
}

bool FolderClipSaver::busy() const { return busy_->load(); }

bool FolderClipSaver::save(std::vector<ClipImage> frames, std::function<void(float)> progress,
                           std::function<void(const ClipResult&)> done) {
    // Testing and setting in one step lets a single caller through; a refused call returns false
    // and its done is not called.
    if (busy_->exchange(true)) return false;
    // The previous worker has cleared the flag but is still joinable, and assigning over a
    // joinable thread would terminate the program.
    if (worker_.joinable()) worker_.join();
    const auto folder = folder_ ? folder_() : std::nullopt;
    worker_ = std::thread([this, folder, frames = std::move(frames), progress = std::move(progress),
                           done = std::move(done), busy = busy_]() mutable {
        ClipResult result;
        std::string problem = folder ? std::string() : "no pictures folder (no home folder is set)";
        const auto file = folder ? new_clip_file(*folder, problem) : std::nullopt;
        if (file) {
            // Starting at -1 lets step 0 be reported. Shares 0.31 and 0.38 are both step 3, so the
            // second posts nothing.
            int shown = -1; // a step a tenth, so the queue is not flooded
            problem = write_webp_animation(frames, *file, [&](float share) {
                if (int step = int(share * 10); step != shown && progress) {
                    shown = step;
                    queue_.post([progress, share] { progress(share); });
                }
            });
        }
        result.saved = problem.empty();
        // Reading file is valid here: when no file was chosen, problem holds a text and saved is
        // false.
        result.file = result.saved ? file->string() : std::string();
        result.message = result.saved ? "Clip saved: " + result.file : "Clip not saved: " + problem;
        // Frees the images before the flag drops, so a following save does not add its frames to
        // these.
        frames.clear();
        // Cleared before the result is posted, so a done callback that starts another save is not
        // refused for this one.
        busy->store(false);
        queue_.post([done, result] {
            if (done) done(result);
        });
    });
    return true;
}

} // namespace vorla::platform
