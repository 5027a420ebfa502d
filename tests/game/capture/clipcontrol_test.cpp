// The restart screen's clip control in a whole game: a press saves the last game's clip
// into the pictures folder, or tells the player why it could not.
#include "app/headless/runner.h"
#include "app/session.h"
#include "backend/headless/headless_capture.h"
#include "backend/headless/jsonl_trace.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/capture/clipcontrol.h"
#include "game/rules/manager.h"
#include "platform/core/log.h"
#include "platform/media/folder_clip_saver.h"
#include "platform/media/webp_animation.h"
#include "scene/scene_file.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace vorla {
namespace {

// Plays a whole headless game to its restart screen, presses the clip button there and keeps
// running frames until the save has ended. Each test calls play() first, with the folder it wants,
// and then reads the outcome through the control, its label and the files on disk. The saver and
// the session share one main thread queue, so frames have to go on running while the encoder
// works.
class ClipControl : public ::testing::Test {
protected:
    // A game played to its restart screen, untouched after the first tap: the ball falls.
    void play(std::optional<std::filesystem::path> pictures) {
        folder = std::move(pictures);
        // The lambda reads the member each time it is called, so the folder has to be set before
        // the button is pressed.
        saver = std::make_unique<platform::FolderClipSaver>([this] { return folder; }, queue);
        settings = platform::open_sqlite_settings(scratch / "settings.sqlite", log);
        game::Services services;
        services.capture = &screen;
        services.clips = saver.get();
        session = std::make_unique<app::Session>(data, *settings, log, trace, 5, services, &queue);
        runner = std::make_unique<headless::Runner>(*session, trace, headless::RunOptions{}, 5);
        runner->frame();
        session->scene().pointer_down({540, 960});
        bool played = false;
        // Waiting for gameactive to be false is not enough, since it may be false before the game
        // starts: played records that it has been true once. The 3600 frames bound a game that
        // never ends.
        for (int i = 0; i < 60 * 60 && !(played && !manager().gameactive); ++i) {
            runner->frame();
            played = played || manager().gameactive;
        }
        ASSERT_TRUE(played);
        ASSERT_FALSE(manager().gameactive) << "the restart screen shows";
        engine::GameObject* button = session->scene().find("clipbutton");
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->active_in_hierarchy()) << "on the restart screen";
        control = session->scene().find("recordmanager")->get<game::clipcontrol>();
        ASSERT_TRUE(control);
        // Points into the control's own label, so later reads see the text as the save changes it,
        // for as long as the session lives.
        label = &control->label->text;
        EXPECT_EQ(*label, "SAVE CLIP");
        button->get<engine::Button>()->action();
        // Checked before another frame runs: the press itself must start the save, or the wait
        // below would end at once and prove nothing.
        EXPECT_TRUE(control->saving());
        // The encoder runs on a thread of its own in real time, while frames here are
        // simulated: wait by the clock, so a loaded machine only makes the wait longer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (control->saving() && std::chrono::steady_clock::now() < deadline) {
            runner->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(control->saving()) << "the save ended";
    }
    game::manager& manager() { return *session->built().manager; }

    // Members are destroyed in reverse order, so the runner goes before the session it drives, and
    // the session before the settings, saver, queue, trace and scene data it was given.
    test::ScratchFolder scratch;
    scene::SceneData data = scene::load_scene(std::string(VORLA_SOURCE_ASSETS) + "/scene.json");
    platform::NullLog log;
    headless::JsonlTrace trace{nullptr, nullptr};
    platform::MainThreadQueue queue;
    headless::HeadlessCapture screen{54, 96};
    std::optional<std::filesystem::path> folder;
    std::unique_ptr<platform::FolderClipSaver> saver;
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<app::Session> session;
    std::unique_ptr<headless::Runner> runner;
    game::clipcontrol* control = nullptr;
    const std::string* label = nullptr;
};

TEST_F(ClipControl, APressSavesTheLastGameIntoThePicturesFolder) {
    play(scratch / "Pictures");
    // The test makes no Pictures folder itself, and directory_iterator throws when the folder is
    // missing, so this line also needs the save to have created it.
    const auto files = std::vector(std::filesystem::directory_iterator(scratch / "Pictures"), {});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(*label, "CLIP SAVED\n" + files[0].path().filename().string());
    EXPECT_EQ(control->lastmessage(), "Clip saved: " + files[0].path().string());
    const auto clip = platform::read_webp_animation(files[0].path());
    EXPECT_EQ(clip.error, "");
    EXPECT_EQ(clip.width, 54);
    EXPECT_EQ(clip.height, 96);
}

TEST_F(ClipControl, WithoutAFolderThePlayerSeesWhyAndTheGameGoesOn) {
    { std::ofstream(scratch / "taken") << "a file"; }
    // A plain file stands where the parent folder would be, so no folder can be created below it.
    play(scratch / "taken" / "Pictures");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the path after it open.
    EXPECT_EQ(label->rfind("CLIP NOT SAVED\nno pictures folder at ", 0), 0u) << *label;
    EXPECT_EQ(control->lastmessage().rfind("Clip not saved: no pictures folder at ", 0), 0u);
    session->scene().pointer_down({540, 960});
    for (int i = 0; i < 120; ++i) runner->frame();
    EXPECT_TRUE(manager().gameactive) << "the next game starts";
}

} // namespace
} // namespace vorla
