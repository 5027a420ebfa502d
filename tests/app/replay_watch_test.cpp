// A touch on a leaderboard line plays that record's game from its replay, drawn by the real
// renderer, to the record's score; then the menu is back, and the player's own game and
// settings are as they were.
#include "app/headless/replay_run.h"
#include "app/replay_watch.h"
#include "game/ball/ball.h"
#include "game/services/databasemanager.h"
#include "game/services/device.h"
#include "game/ui/leaderboard_picker.h"
#include "support/gl_rig.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vorla::test {
namespace {

struct Recorded {
    std::string replay;
    int score = 0;
};

// The shortest of a few seeded bot games that scored: a record whose game is quick to watch.
Recorded short_bot_game(const scene::SceneData& data) {
    Recorded best;
    std::uint32_t shortest = ~0u;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        ScratchFolder dir;
        headless::play_bot_games(data, seed, 1, nullptr, dir.path());
        const auto r = headless::read_replay_file(dir / "game-0001.replay");
        if (r.score <= 0 || r.end_step >= shortest) continue;
        shortest = r.end_step;
        std::ifstream in(dir / "game-0001.replay");
        in >> best.replay;
        best.score = r.score;
    }
    return best;
}

game::leaderboard_picker* picker_of(Device& device) {
    engine::GameObject* o = device.scene().find("leaderboardpicker");
    return o ? o->get<game::leaderboard_picker>() : nullptr;
}

// A finger on leaderboard line `line` of the page on show.
void touch_line(Device& device, int line) {
    game::leaderboard_picker* picker = picker_of(device);
    ASSERT_NE(picker, nullptr);
    const engine::Rect rect = picker->line_rect(line);
    device.scene().pointer_down(rect.min + rect.size * 0.5f);
    device.scene().pointer_up();
}

// A finger on the watch button, which shows while a line is chosen.
void touch_watch(Device& device) {
    engine::GameObject* button = device.scene().find("watchbutton");
    ASSERT_TRUE(button && button->active_in_hierarchy()) << "no watch button on show";
    const engine::Rect rect = engine::layout_rect(*button->get<engine::Button>());
    device.scene().pointer_down(rect.min + rect.size * 0.5f);
    device.scene().pointer_up();
}

// A device whose leaderboard lines send their replays to a watch screen.
struct WatchingDevice {
    WatchingDevice(const Board& board, const scene::SceneData& data, platform::Log& log)
        : watching(data, log), device(board, options(watching)) {}
    static DeviceOptions options(app::WatchScreen& screen) {
        DeviceOptions o;
        o.watchreplay = screen.requests();
        return o;
    }
    app::WatchScreen watching;
    Device device;
};

class Watching : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window_ = open_offscreen_window({270, 480}, error);
        ASSERT_TRUE(window_) << "no offscreen GL: " << error;
        renderer_ = std::make_unique<gl::Renderer>(VORLA_SOURCE_ASSETS, &log_);
        ASSERT_TRUE(renderer_->ok()) << renderer_->error();
    }

    // One frame of the window loop with a watch on show: frame, draw, end of frame, swap.
    gl::RgbaImage watch_frame(app::ReplayWatch& watch) {
        watch.frame(1.0 / 60);
        renderer_->draw(watch.scene(), window_->drawable_size());
        gl::RgbaImage drawn = read_window_frame(*window_);
        watch.end_of_frame();
        window_->swap();
        return drawn;
    }

    gl::RgbaImage draw(engine::Scene& scene) {
        renderer_->draw(scene, window_->drawable_size());
        gl::RgbaImage drawn = read_window_frame(*window_);
        window_->swap();
        return drawn;
    }

    const scene::SceneData data_ = default_scene();
    platform::NullLog log_;
    std::unique_ptr<sdl::Window> window_;
    std::unique_ptr<gl::Renderer> renderer_;
};

// The board's list says which records have a replay: a touch on a line without one plays at
// once, as anywhere else on the menu, and asks for nothing; a line with one is chosen. On the
// device's own store and over the server alike.
TEST_F(Watching, ALineWithNoReplayPlaysAtOnceAndWithoutAWatchScreenTheMenuIsAsBefore) {
    for (const Backend backend : {Backend::embedded, Backend::rest}) {
        SCOPED_TRACE(backend == Backend::embedded ? "embedded" : "server");
        Board board(backend);
        OtherPlayers others(board);
        const std::string old = others.add("Before replays", -300);
        const std::string ace = others.add("Ace", -200, "QUFB");
        const std::string read = "record Vorla/Users/" + old + "/Replay";
        {
            WatchingDevice watched(board, data_, log_);
            Device& device = watched.device;
            ASSERT_TRUE(device.run_until([&] { return device.names()[0] == "Before replays"; }));
            EXPECT_EQ(game::databasemanager::ins()->leaderboardreplays,
                      (std::vector<std::optional<bool>>{false, true}));
            device.settle(); // the lines as drawn, as for the line with a replay below
            touch_line(device, 0);
            EXPECT_TRUE(device.manager().gameactive) << "TAP TO PLAY, on that line too";
            EXPECT_EQ(picker_of(device)->chosen(), -1);
            EXPECT_FALSE(device.scene().find("watchbutton")->active_in_hierarchy());
            device.settle();
            EXPECT_EQ(device.client().count(read), 0u) << "nothing to read";
            EXPECT_EQ(watched.watching.update(), nullptr);
        }
        {
            WatchingDevice watched(board, data_, log_);
            Device& device = watched.device;
            ASSERT_TRUE(device.run_until([&] {
                const auto names = device.names();
                return names.size() > 1 && names[1] == "Ace";
            }));
            device.settle();
            touch_line(device, 1);
            ASSERT_TRUE(device.run_until([&] { return picker_of(device)->chosen() == 1; }));
            EXPECT_FALSE(device.manager().gameactive);
            EXPECT_EQ(device.client().count("record Vorla/Users/" + ace + "/Replay"), 1u);
        }
        if (backend == Backend::embedded) continue;
        // Without a watch screen the lines are the menu's as before: a touch there starts a game.
        Device plain(board, DeviceOptions().named("plain"));
        ASSERT_TRUE(plain.run_until([&] { return plain.names()[0] == "Before replays"; }));
        EXPECT_EQ(picker_of(plain), nullptr);
        EXPECT_EQ(plain.scene().find("watchbutton"), nullptr);
        const engine::Rect names = engine::layout_rect(*plain.ui().leaderboardnametext);
        plain.scene().pointer_down(names.min + engine::Vec2{100, 20});
        EXPECT_TRUE(plain.manager().gameactive);
    }
}

// A list that does not say (a server from before it did) leaves it to a read: a record found
// without a replay is not chosen and its touch starts no game; then its line is the menu's.
TEST_F(Watching, WhereTheListDoesNotSayAReadFindsALineWithNoReplay) {
    Board board(Backend::rest);
    OtherPlayers others(board);
    const std::string old = others.add("Before replays", -300);
    const std::string read = "record Vorla/Users/" + old + "/Replay";
    WatchingDevice watched(board, data_, log_);
    Device& device = watched.device;
    ASSERT_TRUE(device.run_until([&] { return device.names()[0] == "Before replays"; }));
    game::databasemanager::ins()->leaderboardreplays.assign(1, std::nullopt);
    device.settle();
    touch_line(device, 0);
    device.settle();
    EXPECT_EQ(device.client().count(read), 1u);
    EXPECT_TRUE(device.logged_line("No replay for that record"));
    EXPECT_EQ(picker_of(device)->chosen(), -1);
    EXPECT_FALSE(device.manager().gameactive);
    touch_line(device, 0);
    EXPECT_TRUE(device.manager().gameactive);
    EXPECT_EQ(device.client().count(read), 1u);
    EXPECT_EQ(watched.watching.update(), nullptr);
}

TEST_F(Watching, ATopLinesReplayPlaysBackOnScreenToItsScoreAndTheMenuComesBack) {
    const Recorded record = short_bot_game(data_);
    ASSERT_GT(record.score, 0);
    Board board(Backend::embedded);
    OtherPlayers others(board);
    const std::string ace = others.add("Ace", -record.score, record.replay);
    const std::string second = others.add("Second", -(record.score / 2), record.replay);
    WatchingDevice watched(board, data_, log_);
    app::WatchScreen& watching = watched.watching;
    Device& device = watched.device;
    game::leaderboard_picker& picker = *picker_of(device);
    ASSERT_TRUE(device.run_until([&] { return device.names()[0] == "Ace"; }));

    // A touch on the top line reads its record's replay and chooses the line: it lights up and
    // the watch button shows. Nothing is watched or played yet.
    const gl::RgbaImage menu = draw(device.scene());
    touch_line(device, 0);
    ASSERT_TRUE(device.run_until([&] { return picker.chosen() == 0; }));
    EXPECT_EQ(device.client().count("record Vorla/Users/" + ace + "/Replay"), 1u);
    EXPECT_EQ(watching.update(), nullptr);
    EXPECT_FALSE(device.manager().gameactive);
    const engine::Rect line = picker.line_rect(0);
    const engine::Rect lit = engine::layout_rect(*device.scene().find("leaderboardchosen")->get<engine::Image>());
    EXPECT_TRUE(lit.contains(line.min + line.size * 0.5f)) << "the chosen line is the one lit";

    // The watch button plays the record's game in the player's place.
    touch_watch(device);
    app::ReplayWatch* watch = watching.update();
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(device.manager().gameactive) << "the touch watches; it starts no game of the player's";
    EXPECT_EQ(picker.chosen(), -1);
    gl::RgbaImage in_play;
    for (int frames = 0; !watch->game_ended() && frames < 60 * 600; ++frames) {
        gl::RgbaImage drawn = watch_frame(*watch);
        if (frames == 240) in_play = std::move(drawn);
    }
    ASSERT_TRUE(watch->game_ended());
    EXPECT_EQ(watch->score(), record.score);
    ASSERT_FALSE(in_play.pixels.empty());
    EXPECT_NE(in_play.pixels, menu.pixels) << "the watched game is drawn, not the menu";

    // Its end card plays, then the player's menu is back, with nothing of theirs changed.
    for (int frames = 0; !watch->done() && frames < 60 * 5; ++frames) watch_frame(*watch);
    EXPECT_TRUE(watch->done());
    EXPECT_EQ(watching.update(), nullptr);
    EXPECT_EQ(device.settings().get_int("highestscore"), 0);
    EXPECT_EQ(device.settings().get_int("playcount"), 0);
    EXPECT_EQ(device.manager().gamereplay, "");

    // Watched again, a touch leaves at once, and it does not steer the recorded game.
    watching.requests()(record.replay);
    watch = watching.update();
    ASSERT_NE(watch, nullptr);
    watch_frame(*watch);
    watch->scene().pointer_down({540, 960});
    watch->scene().pointer_drag({300, 0});
    EXPECT_TRUE(watch->done());
    EXPECT_EQ(watching.update(), nullptr);
    // The back key, which quits the game on its own screens, leaves the watch instead.
    watching.requests()(record.replay);
    watch = watching.update();
    ASSERT_NE(watch, nullptr);
    watch->scene().press_back();
    watch_frame(*watch);
    EXPECT_TRUE(watch->done());
    EXPECT_EQ(watching.update(), nullptr);
    EXPECT_FALSE(device.scene().quit_requested());

    // The player's own session has its controllers back. With a line chosen, a touch anywhere
    // but the watch button (here another line, whose record has a replay too) plays as the menu
    // always did, and the gesture steers; the choice goes, and nothing is watched.
    touch_line(device, 0);
    ASSERT_TRUE(device.run_until([&] { return picker.chosen() == 0; }));
    const engine::Rect other = picker.line_rect(1);
    device.scene().pointer_down(other.min + other.size * 0.5f);
    EXPECT_TRUE(device.manager().gameactive);
    EXPECT_EQ(picker.chosen(), -1);
    const float aim = device.manager().ball->position;
    device.scene().pointer_drag({300, 0});
    device.scene().pointer_up();
    EXPECT_NE(device.manager().ball->position, aim) << "the touch's drag steers";
    EXPECT_EQ(device.client().count("record Vorla/Users/" + second + "/Replay"), 0u);
    EXPECT_EQ(watching.update(), nullptr);
    ASSERT_TRUE(device.run_until([&] { return !device.manager().gameactive; }, 30));
    EXPECT_EQ(device.settings().get_int("playcount"), 1);
}

TEST_F(Watching, OverTheServerALinesReplayComesFromItsReplayResourceAndAFailedReadIsAskedAgain) {
    const Recorded record = short_bot_game(data_);
    Board board(Backend::rest);
    OtherPlayers others(board);
    others.add("Ace", -record.score, record.replay);
    WatchingDevice watched(board, data_, log_);
    app::WatchScreen& watching = watched.watching;
    Device& device = watched.device;
    ASSERT_TRUE(device.run_until([&] { return device.names()[0] == "Ace"; }));
    // With the server down the read fails: nothing is chosen, and the line is not given up on.
    board.stop();
    touch_line(device, 0);
    device.settle();
    EXPECT_TRUE(device.logged_line("Replay fetch failed"));
    EXPECT_EQ(picker_of(device)->chosen(), -1);
    EXPECT_FALSE(device.manager().gameactive);
    board.start_again();
    touch_line(device, 0);
    ASSERT_TRUE(device.run_until([&] { return picker_of(device)->chosen() == 0; }));
    touch_watch(device);
    app::ReplayWatch* watch = watching.update();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(replay::to_base64(replay::encode(watch->replay())), record.replay);
}

TEST_F(Watching, AReplayOfAnotherSceneIsNotShownAndTheMenuStays) {
    nlohmann::json other = nlohmann::json::parse(std::ifstream(std::string(VORLA_SOURCE_ASSETS) + "/scene.json"));
    other["manager"]["dragsensitivity"] = 11;
    const Recorded record = short_bot_game(scene::parse_scene(other.dump(), "other"));
    app::WatchScreen watching(data_, log_);
    watching.requests()(record.replay);
    EXPECT_EQ(watching.update(), nullptr);
    watching.requests()("not a replay");
    EXPECT_EQ(watching.update(), nullptr);
}

} // namespace
} // namespace vorla::test
