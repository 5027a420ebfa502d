// The screens' own moving parts, played headless: the tutorial's finger and the new-best cue.
#include "support/game_fixture.h"

#include "engine/game_object.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorla::test {
namespace {

std::vector<engine::GameObject*> named(engine::Scene& scene, std::string_view name) {
    std::vector<engine::GameObject*> found;
    for (const auto& o : scene.objects())
        if (o->name() == name) found.push_back(o.get());
    return found;
}

// Plays a game on plain tiles: three landings in the middle lane, then a drag between two
// lanes so the ball falls. Returns the score.
int play_short_game(Game& g) {
    g.start_game();
    g.run_until([&] { return g.count("landing") >= 3; }, 5);
    g.drag(25);
    g.run_until([&] { return g.count("gameend") > 0; }, 5);
    return g.manager().score;
}

struct BadgeSeen {
    bool on_end_card = false, on_restart_menu = false;
};

BadgeSeen play_and_watch_badges(Game& g) {
    play_short_game(g);
    g.run(0.3);
    BadgeSeen seen;
    for (engine::GameObject* face : named(g.scene(), "newbestface"))
        if (face->active_in_hierarchy()) seen.on_end_card = true;
    g.run_until([&] { return !g.manager().gameactive; }, 3);
    g.run(0.1);
    for (engine::GameObject* face : named(g.scene(), "newbestface"))
        if (face->active_in_hierarchy()) seen.on_restart_menu = true;
    return seen;
}

TEST(NewBestCue, ShowsOnlyAfterAGameThatBeatTheBestItBeganWith) {
    int score = 0;
    {
        Game g(all_normal(default_scene_json()));
        const BadgeSeen seen = play_and_watch_badges(g);
        score = g.manager().score;
        ASSERT_GT(score, 0);
        EXPECT_TRUE(seen.on_end_card) << "a first game beats a best of 0";
        EXPECT_TRUE(seen.on_restart_menu);
    }
    struct Case {
        const char* name;
        int best_before;
        bool shown;
    };
    for (const Case& c : {Case{"an equal score is no new best", score, false},
                          Case{"a lower score", score + 100, false}, Case{"a higher score", score - 1, true}}) {
        SCOPED_TRACE(c.name);
        Game g(all_normal(default_scene_json()));
        g.settings().set_int("highestscore", c.best_before);
        g.run(0.1);
        const BadgeSeen seen = play_and_watch_badges(g);
        ASSERT_EQ(g.manager().score, score) << "the same game each time";
        EXPECT_EQ(seen.on_end_card, c.shown);
        EXPECT_EQ(seen.on_restart_menu, c.shown);
    }
}

TEST(NewBestCue, TheNextGameStartsWithoutIt) {
    Game g(all_normal(default_scene_json()));
    ASSERT_TRUE(play_and_watch_badges(g).on_restart_menu);
    // Same score again: the best it began with is now that score.
    EXPECT_FALSE(play_and_watch_badges(g).on_end_card);
}

TEST(TutorialFinger, SwipesSideToSideWhileShownAndStopsWhenHidden) {
    Game g(all_normal(default_scene_json()));
    const auto fingers = named(g.scene(), "tutorialfinger");
    ASSERT_EQ(fingers.size(), 1u);
    auto& widget = *fingers[0]->get<engine::Widget>();
    g.touch();
    g.frame();
    EXPECT_NEAR(widget.offset.x, -220, 25) << "starts on the left";
    g.run(0.8);
    EXPECT_NEAR(widget.offset.x, 220, 25) << "then the right";
    g.run(0.8);
    EXPECT_NEAR(widget.offset.x, -220, 25) << "and back";
    g.ui().gamepanel->set_active(false);
    EXPECT_EQ(g.scene().tweens().active_count(&widget.offset.x), 0u);
}

} // namespace
} // namespace vorla::test
