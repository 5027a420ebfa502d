// Saving off the main thread: progress and the result arrive through the main-thread
// queue; a folder that cannot be made gives the player's message and no file.
#include "clip_frames.h"
#include "platform/core/main_thread_queue.h"
#include "platform/media/folder_clip_saver.h"
#include "platform/media/webp_animation.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace vorla {
namespace {

// What the callbacks of one save have delivered. An empty result means the save has not ended,
// which is what wait_for tests.
struct Outcome {
    std::vector<float> progress;
    std::optional<platform::ClipResult> result;
};

// Drains the queue, as frames would, until the save has ended.
void wait_for(platform::MainThreadQueue& queue, const Outcome& outcome) {
    // Gives up after 20 s so that a save that never ends fails the caller's check on result
    // instead of hanging the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!outcome.result && std::chrono::steady_clock::now() < until) {
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(FolderClipSaver, SavesIntoAFolderItMakesAndReportsOnTheMainThread) {
    test::ScratchFolder scratch;
    // The test makes neither "home" nor "Pictures", so the saver has to create both levels.
    const auto pictures = scratch / "home" / "Pictures";
    platform::MainThreadQueue queue;
    platform::FolderClipSaver saver([&] { return std::optional(pictures); }, queue);
    Outcome outcome;
    const auto main_thread = std::this_thread::get_id();
    bool on_main = true;
    ASSERT_TRUE(saver.save(
        test::moving_band(12, 32, 48),
        [&](float p) {
            // Once false the flag stays false, so a single call on another thread is enough to
            // fail the check below.
            on_main = on_main && std::this_thread::get_id() == main_thread;
            outcome.progress.push_back(p);
        },
        [&](const platform::ClipResult& r) {
            on_main = on_main && std::this_thread::get_id() == main_thread;
            outcome.result = r;
        }));
    wait_for(queue, outcome);
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(on_main);
    EXPECT_TRUE(outcome.result->saved) << outcome.result->message;
    EXPECT_EQ(std::filesystem::path(outcome.result->file).parent_path(), pictures);
    EXPECT_EQ(outcome.result->message, "Clip saved: " + outcome.result->file);
    // Reads the file back to count its frames. At 48 rows in bands of 4 there are 12 band
    // positions, one for each frame, so no two frames are alike and none should be merged.
    EXPECT_EQ(platform::read_webp_animation(outcome.result->file).frames.size(), 12u);
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_FLOAT_EQ(outcome.progress.back(), 1.0f);
    // Steps of a tenth from 0 to 1 make at most 11 reports, while one for each of the 12 frames
    // would exceed that.
    EXPECT_LE(outcome.progress.size(), 11u) << "steps of a tenth, not one a frame";

    // A second save in the same second takes another name.
    Outcome again;
    // Accepted because the first result has been delivered, which leaves the saver free again. The
    // empty progress callback shows that progress is optional.
    ASSERT_TRUE(saver.save(test::moving_band(2, 8, 8), {}, [&](const platform::ClipResult& r) { again.result = r; }));
    wait_for(queue, again);
    ASSERT_TRUE(again.result && again.result->saved);
    EXPECT_NE(again.result->file, outcome.result->file);
}

TEST(FolderClipSaver, WithoutAUsableFolderThePlayerIsToldWhyAndNothingIsWritten) {
    test::ScratchFolder scratch;
    { std::ofstream(scratch / "taken") << "a file where the folder would go"; }
    struct Case {
        std::optional<std::filesystem::path> folder;
        const char* says;
    };
    // In the first case "taken" is a regular file, so no folder can be made beneath it; in the
    // second there is no folder to try at all.
    const Case cases[] = {
        {scratch / "taken" / "Pictures", "Clip not saved: no pictures folder at "},
        {std::nullopt, "Clip not saved: no pictures folder (no home folder is set)"},
    };
    for (const Case& c : cases) {
        platform::MainThreadQueue queue;
        platform::FolderClipSaver saver([&] { return c.folder; }, queue);
        Outcome outcome;
        // save still returns true here: an unusable folder is reported through the result, and the
        // return value only says whether the save was taken on.
        ASSERT_TRUE(
            saver.save(test::moving_band(3, 8, 8), {}, [&](const platform::ClipResult& r) { outcome.result = r; }));
        wait_for(queue, outcome);
        ASSERT_TRUE(outcome.result);
        EXPECT_FALSE(outcome.result->saved);
        EXPECT_EQ(outcome.result->file, "");
        // Searching backwards from position 0 can match only at the start, which lets the first
        // message go on with a path the case does not spell out.
        EXPECT_EQ(outcome.result->message.rfind(c.says, 0), 0u) << outcome.result->message;
        EXPECT_FALSE(saver.busy());
    }
    // The one entry left is the file "taken" written above, so neither case added anything beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

TEST(FolderClipSaver, OneSaveAtATime) {
    test::ScratchFolder scratch;
    platform::MainThreadQueue queue;
    platform::FolderClipSaver saver([&] { return std::optional(scratch.path()); }, queue);
    Outcome first;
    // Thirty frames of 160 x 240 hold about 4.6 MB of pixels, which gives the first save real
    // work. The queue is not drained before the second call either, so the first result cannot
    // have been delivered by then.
    ASSERT_TRUE(
        saver.save(test::moving_band(30, 160, 240), {}, [&](const platform::ClipResult& r) { first.result = r; }));
    EXPECT_FALSE(saver.save(test::moving_band(2, 8, 8), {}, {})) << "refused while the first is under way";
    wait_for(queue, first);
    ASSERT_TRUE(first.result && first.result->saved);
}

} // namespace
} // namespace vorla
